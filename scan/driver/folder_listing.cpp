#include "scan/driver/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/descriptor.h"

namespace kv {

std::vector<FolderEntry> ListFolder(const std::string& folder, bool followLink) {
  std::string openPath = folder;
  // A trailing "/" would make the kernel follow a link even with O_NOFOLLOW.
  while (openPath.size() > 1 && openPath.back() == '/') openPath.pop_back();
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  Descriptor folderFd(::open(openPath.c_str(), flags));
  if (!folderFd.IsOpen()) return {};
  DIR* dir = ::fdopendir(folderFd.Get());
  if (dir == nullptr) return {};
  folderFd.Release();  // the listing owns it now and closes it with itself
  std::vector<FolderEntry> entries;
  while (const dirent* entry = ::readdir(dir)) entries.push_back({entry->d_name, entry->d_type});
  ::closedir(dir);
  return entries;
}

EntryKind KindOf(const std::string& path, unsigned char type) {
  if (type == DT_REG) return EntryKind::File;
  if (type == DT_DIR) return EntryKind::Folder;
  if (type != DT_LNK && type != DT_UNKNOWN) return EntryKind::Other;

  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return EntryKind::Other;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (!S_ISLNK(st.st_mode)) return EntryKind::Other;
  // A link counts as the file it leads to; a link to a folder is not followed.
  if (::stat(path.c_str(), &st) != 0) return EntryKind::Other;
  return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Other;
}

}  // namespace kv
