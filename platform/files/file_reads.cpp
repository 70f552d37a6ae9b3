/*
 * Opens files through sys::OpenAt and, before handing a descriptor out, checks with fstat what it
 * reaches. It then reads with positioned reads in a loop. Every open ends in Checked, which keeps
 * the descriptor only for a regular file, or a block device where asked. Opens by path go through
 * the folder-relative one with AT_FDCWD.
 */
#include "platform/files/file_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/files/file_calls.h"

namespace kv {
namespace {

// The largest offset pread accepts; a 64-bit offset above it would turn negative as off_t.
constexpr std::uint64_t kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

std::error_code LastError() { return {errno, std::generic_category()}; }

enum class Accept { RegularFile, RegularFileOrBlockDevice };

// The file at `fd` (-1: the error in errno) if it is one `accept` takes.
OpenedFile Checked(int fd, Accept accept) {
  OpenedFile opened;
  // errno is taken at once, from the open that failed, before any other call can change it.
  if (fd < 0) {
    opened.Error = LastError();
    return opened;
  }
  // Held from here, so that Reset below closes it on every refusal.
  opened.File.Reset(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    opened.Error = LastError();
  } else if (S_ISDIR(info.st_mode)) {
    opened.Error = std::make_error_code(std::errc::is_a_directory);
  } else if (S_ISREG(info.st_mode)) {
    // Only a regular file gets a Size; an accepted block device keeps 0.
    opened.Size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  } else if (!(accept == Accept::RegularFileOrBlockDevice && S_ISBLK(info.st_mode))) {
    opened.Error = std::make_error_code(std::errc::invalid_argument);
  }
  if (opened.Error) opened.File.Reset();
  return opened;
}

OpenedFile OpenExisting(int folderFd, const std::string& name, int flags, Accept accept) {
  // O_NONBLOCK keeps a FIFO under the name from holding the open until a
  // writer comes; it changes nothing for the regular files that are kept.
  return Checked(sys::OpenAt(folderFd, name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY), accept);
}

OpenedFile OpenExisting(const std::string& path, int access, Accept accept) {
  return OpenExisting(AT_FDCWD, path, access, accept);
}

}  // namespace

OpenedFile OpenForReading(const std::string& path) { return OpenExisting(path, O_RDONLY, Accept::RegularFile); }

OpenedFile OpenForReadingAt(int folderFd, const std::string& name, bool followLink) {
  return OpenExisting(folderFd, name, O_RDONLY | (followLink ? 0 : O_NOFOLLOW), Accept::RegularFile);
}

// The duplicate shares the open file, and fstat in Checked takes its size as it is now.
OpenedFile ReopenForReading(int fd) { return Checked(::fcntl(fd, F_DUPFD_CLOEXEC, 0), Accept::RegularFile); }

OpenedFile OpenForReadingAndWriting(const std::string& path) {
  return OpenExisting(path, O_RDWR, Accept::RegularFile);
}

OpenedFile OpenDeviceForReading(const std::string& path) {
  return OpenExisting(path, O_RDONLY, Accept::RegularFileOrBlockDevice);
}

TransferCount ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  TransferCount read;
  while (read.Count < into.size()) {
    const std::uint64_t at = offset + read.Count;
    // at < offset catches a sum that wrapped past 2^64. Past kLastOffset the loop stops with no
    // error, as at the end of the file.
    if (at < offset || at > kLastOffset) break;
    const ssize_t got = sys::PRead(fd, into.data() + read.Count, into.size() - read.Count, static_cast<off_t>(at));
    if (got < 0) {
      read.Error = LastError();
      break;
    }
    // 0 is the end of the file: Error stays empty and Count tells how much came.
    if (got == 0) break;
    read.Count += static_cast<std::size_t>(got);
  }
  return read;
}

}  // namespace kv
