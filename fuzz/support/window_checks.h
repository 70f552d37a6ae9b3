#pragma once
// The promises every container reader makes about the windows it hands out
// (formats/zip/zip_window.h), checked by the readers' fuzz targets: windows in
// order and without gaps, none larger than the window size, the first marked
// first, nothing after the last, EndMember called once per member.

#include <cstddef>
#include <cstdint>

#include "formats/zip/zip_window.h"
#include "fuzz/support/fuzz_support.h"

namespace kv::fuzz {

class CheckingWindowHook : public ZipWindowHook {
 public:
  explicit CheckingWindowHook(std::size_t windowSize) : windowSize_(windowSize) {}

  bool FlushWindow(const ZipWindow& window) override {
    Require(window.Count <= windowSize_);
    Require(window.Offset == next_);
    Require(window.First == (windows_ == 0));
    Require(!ended_);
    // Touch every byte handed out, so an overread shows.
    for (std::size_t i = 0; i < window.Count; ++i) sum_ += window.Data[i];
    next_ += window.Count;
    ++windows_;
    ended_ = window.Last;
    return sum_ % 251 != 7 || windows_ < 3;  // now and then, stop a member
  }
  bool EndMember() override {
    ++ends_;
    return true;
  }

  std::uint64_t Delivered() const { return next_; }
  int Ends() const { return ends_; }

 private:
  std::size_t windowSize_;
  std::uint64_t next_ = 0;
  std::size_t windows_ = 0;
  bool ended_ = false;
  unsigned sum_ = 0;
  int ends_ = 0;
};

}  // namespace kv::fuzz
