#pragma once
// The upgrade archive: a plain ZIP of the given files, each deflated with
// zlib and named by its file name alone (the program folder is flat), with the
// file's permission bits in the Unix part of its attributes so that programs
// stay executable.

#include <filesystem>
#include <string>
#include <vector>

namespace kv {

// Writes the archive to `archive`. Throws std::runtime_error with a message
// for the user when a file cannot be read, two files share a name, a file is
// larger than the upgrade unpacks, or the archive would be larger than its
// size field in the support file can say.
void WriteReleaseZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files);

}  // namespace kv
