#pragma once
// A fresh folder under the temporary folder for one test, removed with
// everything in it at the end, even when the test took write permission away
// from it or from a folder inside it.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/files/whole_files.h"

namespace kv::test {

class ScratchFolder {
 public:
  // `prefix` starts the folder's name, so that a folder left behind by a
  // crashed test tells which suite made it.
  explicit ScratchFolder(std::string_view prefix = "kvtest");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder as the programs name folders: ending with "/".
  const std::string& Folder() const { return folder_; }
  // The folder without the final "/".
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return folder_ + std::string(name); }

  // Writes a file below the folder, making the folders on the way; returns its path.
  std::string Write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const;
  std::string Write(std::string_view name, std::span<const std::uint8_t> bytes, mode_t mode = 0644) const;
  // Makes a folder below the folder; returns it ending with "/".
  std::string MakeFolder(std::string_view name) const;

  std::string Read(std::string_view name) const { return ReadFile(*this / name); }
  bool Exists(std::string_view name) const { return test::Exists(*this / name); }
  // The names in the folder, sorted, each followed by a space: shows files left behind.
  std::string Listing() const;

 private:
  std::string folder_;
  std::filesystem::path path_;
};

}  // namespace kv::test
