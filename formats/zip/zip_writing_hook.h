#pragma once
// The writing hook: puts every decoded window of a member into an open file,
// for the scanner's temporary copies of nested archives and documents and for
// the installer and the upgrade, which unpack files.

#include <system_error>

#include "formats/zip/zip_window.h"

namespace kv {

class ZipWritingHook : public ZipWindowHook {
 public:
  // `fd` is open for writing and stays the caller's; windows are written at its
  // current position.
  explicit ZipWritingHook(int fd) : fd_(fd) {}

  // Writes the whole window; a failed or short write stops the member.
  bool FlushWindow(const ZipWindow& window) override;

  // Ends the file at its current position, so that it holds exactly what was
  // written even when it replaced a longer file.
  bool EndMember() override;

  // A write or the final truncation failed for some member, and why.
  bool Failed() const { return static_cast<bool>(error_); }
  std::error_code Error() const { return error_; }

 private:
  int fd_;
  std::error_code error_;
};

}  // namespace kv
