#pragma once
// Helpers of the compound reader tests: a private folder per test and buffers
// of exact size, so that AddressSanitizer sees any byte read or written past them.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kv::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvcompound.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class ExactBuffer {
 public:
  explicit ExactBuffer(std::size_t size) : data_(new std::uint8_t[size]()), size_(size) {}
  explicit ExactBuffer(const std::vector<std::uint8_t>& bytes) : ExactBuffer(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::span<std::uint8_t> Span() { return {data_.get(), size_}; }
  std::vector<std::uint8_t> Bytes() const { return {data_.get(), data_.get() + size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_;
};

}  // namespace kv::test
