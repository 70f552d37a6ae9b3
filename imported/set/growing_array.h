#pragma once
// An array of plain records that grows in place: its memory is mapped from
// the system and grown with mremap, so growing never holds the old and the
// new copy at once, and the capacity not yet written costs no memory. An
// import holds hundreds of megabytes of hashes and names in these, where a
// std::vector would briefly need one and a half times as much again at each
// doubling.

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace kv {

template <typename T>
class GrowingArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  GrowingArray() = default;
  ~GrowingArray() { Release(); }
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;

  void PushBack(const T& value) { Append(&value, 1); }

  void Append(const T* values, std::size_t count) {
    if (count > capacity_ - size_) Reserve(size_ + count);
    std::memcpy(data_ + size_, values, count * sizeof(T));
    size_ += count;
  }

  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }

  // Gives the memory back.
  void Release() {
    if (data_ != nullptr) ::munmap(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Reserve(std::size_t least) {
    // Address space is cheap and only written pages count: grow by half
    // again, at least a megabyte.
    std::size_t capacity = capacity_ + capacity_ / 2;
    if (capacity < least) capacity = least;
    const std::size_t minimum = (std::size_t{1} << 20) / sizeof(T) + 1;
    if (capacity < minimum) capacity = minimum;
    void* grown = data_ == nullptr
                      ? ::mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(data_, capacity_ * sizeof(T), capacity * sizeof(T), MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace kv
