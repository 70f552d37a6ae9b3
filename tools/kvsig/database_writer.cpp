#include "tools/kvsig/signature_compiler.h"

#include "tools/kvsig/database_format.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace kv::sig {
namespace {

namespace fs = std::filesystem;

void WriteWhole(const fs::path& path, const char* data, std::size_t size) {
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(data, static_cast<std::streamsize>(size));
    if (out) out.close();
    if (!out) {
      std::string reason = std::strerror(errno);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw std::runtime_error("cannot write " + path.string() + ": " + reason);
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw std::runtime_error("cannot write " + path.string() + ": " + error.message());
  }
}

void WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteWhole(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void WriteDatabase(const DatabaseFiles& files, const std::filesystem::path& folder) {
  std::error_code error;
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
