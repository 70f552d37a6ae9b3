/*
 * Sizes an installation from its archives' central headers and measures the destination's free
 * space, which the installer compares before unpacking.
 */
#include "setup/install/required_space.h"

#include <algorithm>

#include "formats/zip/zip_reader.h"

namespace kv {

std::uint64_t RequiredSpace(const std::string& setupFolder, const PackageScript& script) {
  std::uint64_t total = 0;
  for (const PackageFileEntry& file : script.Files) {
    ZipEntry entry;
    ZipOpen(setupFolder + file.Archive, entry);
    if (entry.Status == ZipStatus::Ok) total += entry.Central.UncompressedSize;
    ZipClose(entry);
  }
  // For example, members of 1000000 and 1500000 bytes total 2500000, below the minimum, so 2914000
  // is returned.
  return std::max(total, kMinimumRequiredSpace);
}

std::uint64_t RequiredSpace(const std::string& setupFolder) {
  const PackageScriptRead read = ReadPackageScript(setupFolder + kPackageScriptName);
  if (read.Result != PackageScriptRead::Outcome::Read) return kMinimumRequiredSpace;
  return RequiredSpace(setupFolder, read.Script);
}

std::uint64_t DestinationFreeSpace(const std::string& destination, const FreeSpaceFunction& freeBytes) {
  // Zero free bytes always fails Run's check, since the required space is never below the minimum.
  if (destination.empty() || destination.front() != '/' || !freeBytes) return 0;
  return freeBytes(destination);
}

std::string WithTrailingSlash(std::string folder) {
  // An empty folder becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace kv
