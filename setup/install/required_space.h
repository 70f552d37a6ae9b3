#pragma once
// The space an installation needs, and the space the destination offers.

#include <cstdint>
#include <functional>
#include <string>

#include "setup/script/package_script.h"

namespace kv {

// The least space asked for, whatever the packages hold. It dates from the
// diskettes of the first release; the files of today are larger, so the
// packages' own sizes count when they add up to more.
inline constexpr std::uint64_t kMinimumRequiredSpace = 2914000;

// The larger of kMinimumRequiredSpace and the sum of the uncompressed sizes
// of the first member of every archive the script lists (archives that are
// missing or broken count 0; they fail later, with their own message).
std::uint64_t RequiredSpace(const std::string& setupFolder, const PackageScript& script);

// The same for the setup folder's script; the minimum when it cannot be read.
std::uint64_t RequiredSpace(const std::string& setupFolder);

// The free bytes for a destination typed by the user, as the function
// `freeBytes` tells them for a path. An empty or relative destination names
// no file system and has 0 free bytes.
using FreeSpaceFunction = std::function<std::uint64_t(const std::string& path)>;
std::uint64_t DestinationFreeSpace(const std::string& destination, const FreeSpaceFunction& freeBytes);

// `folder` with a "/" at its end.
std::string WithTrailingSlash(std::string folder);

}  // namespace kv
