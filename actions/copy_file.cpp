#include "actions/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"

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

  // Opened without truncating and without following a symlink in the way, so
  // that nothing is cut short before we know what the destination is: the
  // source itself (reached by its own name or by a hard link) is left alone,
  // and a symlink planted under the file's name cannot redirect the copy.
  Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                        0666));
  if (!out.IsOpen()) return CopyResult::Failed;
  struct stat destinationInfo {};
  if (::fstat(out.Get(), &destinationInfo) != 0) return CopyResult::Failed;
  if (SameFile(sourceInfo, destinationInfo)) return CopyResult::SameFile;
  if (!S_ISREG(destinationInfo.st_mode)) return CopyResult::Failed;

  // A read or write that stops short (a full disk, a file size limit) makes
  // the copy incomplete: it is a failure, not something to go on from.
  bool whole = ::ftruncate(out.Get(), 0) == 0;
  std::vector<std::uint8_t> block(kCopyBlockSize);
  for (std::uint64_t offset = 0; whole;) {
    const TransferCount read = ReadAt(in.File.Get(), offset, block);
    if (read.Error) whole = false;
    if (read.Count == 0) break;
    whole = whole && !WriteAll(out.Get(), std::span(block).first(read.Count));
    offset += read.Count;
  }
  whole = !out.Close() && whole;
  if (!whole) {
    // An incomplete copy must not be taken for the file it was copied from.
    ::unlink(destination.c_str());
    return CopyResult::Failed;
  }
  return CopyResult::Copied;
}

}  // namespace kv
