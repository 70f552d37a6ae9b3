#pragma once
// What the fuzz targets of files share: stopping on a broken promise, and a
// scratch folder where inputs are written as files and read back like any
// user's file. The folder lies in /dev/shm where there is one, so the many
// writes of a run never reach a disk.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::fuzz {

// Stops the fuzzer with the input that broke the promise.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const char* name) {
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(name) + ".XXXXXX")).string();
    Require(::mkdtemp(pattern.data()) != nullptr);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

  // Writes `bytes` as the file `name`, replacing what was there.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Require(out.good());
    return path;
  }

  std::string Read(std::string_view name) const {
    std::ifstream in(File(name), std::ios::binary);
    Require(in.good());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Writes a seed corpus: one file per seed, named by the seed.
inline void WriteSeeds(const std::filesystem::path& folder,
                       const std::vector<std::pair<std::string, std::string>>& seeds) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, bytes] : seeds) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
  }
}

// For a seed program called "PROGRAM SOURCE CORPUS-FOLDER": the shipped source
// its seeds start from, or nothing (after saying why) when the call or the
// file is wrong.
inline std::optional<std::string> ReadSeedSource(int argc, char** argv, const char* sourceName) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s %s CORPUS-FOLDER\n", argv[0], sourceName);
    return std::nullopt;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kv::fuzz
