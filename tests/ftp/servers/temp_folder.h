#pragma once
// A fresh folder under the temporary folder, removed with everything in it
// when the object goes.

#include <filesystem>
#include <string>

namespace kv::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder with a trailing "/", as program folders are given.
  std::string Slash() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& bytes);

}  // namespace kv::test
