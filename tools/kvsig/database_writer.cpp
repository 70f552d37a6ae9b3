/*
 * Writes the six compiled files into an output folder, creating it and any missing parents first.
 * Each file goes through ReplaceWholeFile on its own; a failure throws runtime_error with the
 * status message, and files written before it stay replaced.
 */
#include "tools/kvsig/signature_compiler.h"

#include "tools/kvsig/database_format.h"

#include <string_view>

#include "platform/files/whole_file.h"

namespace kv::sig {
namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed over it, so a failed build never
// leaves a half-written database in the program folder.
void WriteWhole(const fs::path& path, const char* data, std::size_t size) {
  const WriteStatus written = ReplaceWholeFile(path.string(), std::string_view(data, size));
  if (!written.Ok()) throw std::runtime_error("cannot write " + written.Message());
}

void WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The byte vectors reuse the char-pointer overload; virus.lst passes its text the same way.
  WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void WriteDatabase(const DatabaseFiles& files, const std::filesystem::path& folder) {
  std::error_code error;
  // create_directories reports no error for a folder that already exists.
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create " + folder.string() + ": " + error.message());
  WriteWhole(folder / format::kMatrixFile, files.matrix);
  WriteWhole(folder / format::kSequenceFile, files.sequence);
  WriteWhole(folder / format::kTreeDirectoryFile, files.treeDirectory);
  WriteWhole(folder / format::kTreeFile, files.tree);
  WriteWhole(folder / format::kNamesFile, files.names);
  WriteWhole(folder / format::kVirusListFile, files.virusList.data(), files.virusList.size());
}

}  // namespace kv::sig
