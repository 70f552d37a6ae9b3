#pragma once
// Buffers of exact size for the compound reader tests, so that AddressSanitizer
// sees any byte read or written past them.

#include <cstdint>
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace kv::test {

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
