#include "scan/systemarea/sector_reads.h"

#include "platform/files/file_reads.h"
#include "platform/mounts/mounts.h"

namespace kv {

std::optional<std::string> MountedBlockDevice(const std::string& driveRoot) {
  return BlockDeviceOf(ReadMountPoints(), driveRoot);
}

bool ReadFirstSector(const std::string& device, std::span<std::uint8_t, kSectorSize> sector) {
  const OpenedFile opened = OpenDeviceForReading(device);
  return opened.Ok() && ReadExactlyAt(opened.File.Get(), 0, sector);
}

std::size_t ReadSectorFile(const std::string& path, std::span<std::uint8_t> into) {
  const OpenedFile opened = OpenForReading(path);
  return opened.Ok() ? ReadAt(opened.File.Get(), 0, into).Count : 0;
}

}  // namespace kv
