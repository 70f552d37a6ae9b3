#include "scan/driver/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

OpenedFolder OpenFolder(int parentFd, const std::string& name, bool followLink) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
  int fd;
  do {
    fd = ::openat(parentFd, name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {Descriptor(), LastError()};
  return {Descriptor(fd), {}};
}

FolderListing ListFolder(int folderFd) {
  // The listing reads through a descriptor of its own and closes it with
  // itself; the walk keeps the folder's to open what it lists.
  FolderListing listing;
  Descriptor listed(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.IsOpen()) {
    listing.Error = LastError();
    return listing;
  }
  DIR* dir = ::fdopendir(listed.Get());
  if (dir == nullptr) {
    listing.Error = LastError();
    return listing;
  }
  listed.Release();
  for (;;) {
    errno = 0;  // readdir tells its end from its failure by errno alone
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) listing.Error = LastError();
      break;
    }
    listing.Entries.push_back({entry->d_name, entry->d_type});
  }
  ::closedir(dir);
  return listing;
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
