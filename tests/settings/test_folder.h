#pragma once
// A fresh folder per test, removed with everything in it at the end.

#include <string>
#include <string_view>

namespace kv::test {

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // Ends in "/".
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  // The names in the folder, sorted: shows files left behind by a write.
  std::string Listing() const;

 private:
  std::string path_;
};

}  // namespace kv::test
