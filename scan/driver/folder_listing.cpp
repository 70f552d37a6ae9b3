#include "scan/driver/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

Descriptor OpenFolder(int parentFd, const std::string& name, bool followLink) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int fd;
  do {
    fd = ::openat(parentFd, name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return Descriptor(fd);
}

std::vector<FolderEntry> ListFolder(int folderFd) {
  // The listing reads through a descriptor of its own and closes it with
  // itself; the walk keeps the folder's to open what it lists.
  Descriptor listed(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.IsOpen()) return {};
  DIR* dir = ::fdopendir(listed.Get());
  if (dir == nullptr) return {};
  listed.Release();
  std::vector<FolderEntry> entries;
  while (const dirent* entry = ::readdir(dir)) entries.push_back({entry->d_name, entry->d_type});
  ::closedir(dir);
  return entries;
}

EntryKind KindOf(int folderFd, const FolderEntry& entry) {
  if (entry.Type == DT_REG) return EntryKind::File;
  if (entry.Type == DT_DIR) return EntryKind::Folder;
  if (entry.Type != DT_LNK && entry.Type != DT_UNKNOWN) return EntryKind::Other;

  struct stat st {};
  if (::fstatat(folderFd, entry.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (!S_ISLNK(st.st_mode)) return EntryKind::Other;
  // A link counts as the file it leads to; a link to a folder is not followed.
  if (::fstatat(folderFd, entry.Name.c_str(), &st, 0) != 0) return EntryKind::Other;
  return S_ISREG(st.st_mode) ? EntryKind::LinkedFile : EntryKind::Other;
}

}  // namespace kv
