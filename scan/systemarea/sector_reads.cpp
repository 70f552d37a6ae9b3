#include "scan/systemarea/sector_reads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/mounts/mounts.h"

namespace kv {

namespace {

// Opens `path` for reading when it is a regular file or (when allowed) a block
// device. O_NONBLOCK keeps the open itself from waiting on a FIFO.
int OpenSectorSource(const std::string& path, bool allowBlockDevice) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 &&
                      (S_ISREG(st.st_mode) || (allowBlockDevice && S_ISBLK(st.st_mode)));
  if (!usable) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads from offset 0 until `into` is full or the source ends.
std::size_t ReadFromStart(int fd, std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::optional<std::string> MountedBlockDevice(const std::string& driveRoot) {
  return BlockDeviceOf(ReadMountPoints(), driveRoot);
}

bool ReadFirstSector(const std::string& device, std::span<std::uint8_t, kSectorSize> sector) {
  const int fd = OpenSectorSource(device, true);
  if (fd < 0) return false;
  const std::size_t got = ReadFromStart(fd, sector);
  ::close(fd);
  return got == kSectorSize;
}

std::size_t ReadSectorFile(const std::string& path, std::span<std::uint8_t> into) {
  const int fd = OpenSectorSource(path, false);
  if (fd < 0) return 0;
  const std::size_t got = ReadFromStart(fd, into);
  ::close(fd);
  return got;
}

}  // namespace kv
