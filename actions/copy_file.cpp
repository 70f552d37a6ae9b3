#include "actions/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_calls.h"
#include "platform/files/file_reads.h"
#include "platform/files/fresh_file.h"

namespace kv {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

CopyResult CopyFileTo(const std::string& source, const std::string& destinationFolder) {
  const std::string destination = destinationFolder + FileNamePart(source);

  // A FIFO put where the file was cannot stall the action: anything but a
  // regular file is refused without waiting.
  const OpenedFile in = OpenForReading(source);
  if (!in.Ok()) return CopyResult::Failed;
  struct stat sourceInfo {};
  if (::fstat(in.File.Get(), &sourceInfo) != 0) return CopyResult::Failed;

  // What already has the destination's name is looked at without following
  // a symlink: the source itself (reached by its own name or by a hard link)
  // is left alone, and anything but a regular file is not replaced.
  struct stat destinationInfo {};
  if (::lstat(destination.c_str(), &destinationInfo) == 0) {
    if (SameFile(sourceInfo, destinationInfo)) return CopyResult::SameFile;
    if (!S_ISREG(destinationInfo.st_mode)) return CopyResult::Failed;
  } else if (errno != ENOENT) {
    return CopyResult::Failed;
  }

  // The copy is made under a fresh name and takes the destination's name only
  // once it is whole and on the disk, and the folder is synced after that
  // rename: a move deletes its source right after, so "copied" must mean the
  // copy survives a power cut. A copy that fails leaves whatever had the name
  // before (an earlier copy) as it was. A read or write that stops short (a
  // full disk, a file size limit) is a failure, not something to go on from.
  FreshFile copy = CreateFreshFile(destinationFolder + ".kv-copy-", 0666);
  if (copy.Error) return CopyResult::Failed;
  std::uint64_t copied = 0;
  bool whole = !CopyContents(in.File.Get(), copy.File.Get(), copied, kCopyBlockSize);
  struct stat copyInfo {};
  whole = whole && ::fstat(copy.File.Get(), &copyInfo) == 0 && static_cast<std::uint64_t>(copyInfo.st_size) == copied &&
          copied == static_cast<std::uint64_t>(sourceInfo.st_size);
  whole = whole && sys::FSync(copy.File.Get()) == 0;
  whole = !copy.File.Close() && whole;
  whole = whole && sys::Rename(copy.Path, destination) == 0;
  if (!whole) {
    // An incomplete copy must not be taken for the file it was copied from.
    static_cast<void>(sys::Unlink(copy.Path));
    return CopyResult::Failed;
  }
  if (SyncFolder(destinationFolder)) return CopyResult::Failed;
  return CopyResult::Copied;
}

}  // namespace kv
