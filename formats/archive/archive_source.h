#pragma once
// The bytes libarchive reads: positioned reads of the caller's descriptor,
// each block paid from the shared budget's read allowance first. When the
// allowance runs out the container simply ends there, and Limited() tells
// the reader that the end was the budget's, not the file's.

#include <cstdint>
#include <functional>
#include <vector>

#include "formats/zip/zip_budget.h"

struct archive;

namespace kv {

class ArchiveSource {
 public:
  // `keepReading` (may be empty) is asked before each block; false ends the
  // container there as an error, and Stopped() tells the reader why.
  ArchiveSource(int fd, std::uint64_t fileSize, ZipOutputBudget* budget, std::function<bool()> keepReading);

  // Installs the callbacks on `a` (before archive_read_open1).
  void Attach(archive* a);
  // Back to the start, for a second try with other formats.
  void Rewind() { pos_ = 0; reachedEnd_ = false; }

  bool Limited() const { return limited_; }
  bool Stopped() const { return stopped_; }
  bool ReachedEnd() const { return reachedEnd_; }

 private:
  static long long Read(archive* a, void* self, const void** buffer);
  static long long Skip(archive* a, void* self, long long request);
  static long long Seek(archive* a, void* self, long long offset, int whence);

  int fd_;
  std::uint64_t size_;
  ZipOutputBudget* budget_;
  std::uint64_t pos_ = 0;
  bool limited_ = false;
  bool stopped_ = false;
  bool reachedEnd_ = false;
  std::vector<unsigned char> block_;
  std::function<bool()> keepReading_;
};

}  // namespace kv
