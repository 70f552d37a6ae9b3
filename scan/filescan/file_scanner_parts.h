#pragma once
// What the file scanner's three parts (the file kinds, the ZIP walk, the
// walk of other containers) share; not for use outside them.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "formats/zip/zip_window.h"
#include "report/report_list.h"

namespace kv::file_scanner_parts {

inline constexpr std::uint32_t kInfectedFileFlags = ReportFlags::rfInfectedFile | ReportFlags::EngineColumn;
inline constexpr std::uint32_t kInfectedArchiveFlags = ReportFlags::rfInfectedArchive | ReportFlags::EngineColumn;
inline constexpr std::uint32_t kInfectedMemberFlags = ReportFlags::rfInfectedMember | ReportFlags::EngineColumn;

// A limit as the user reads it.
inline std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

inline std::uint32_t ClampedSize(std::uint64_t size) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

// Counts an archive as being walked while it is open.
class OpenArchive {
 public:
  explicit OpenArchive(std::uint32_t& count) : count_(count) { ++count_; }
  ~OpenArchive() { --count_; }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

 private:
  std::uint32_t& count_;
};

// Cuts the member short once a stop is asked for, so that a stop does not wait
// for a member of hundreds of megabytes to be decoded to its end; the member is
// then passed over like any other that was cut. It also tells whether any
// decoded byte came at all.
class StoppableHook : public ZipWindowHook {
 public:
  StoppableHook(ZipWindowHook& hook, const bool& stopRequested) : hook_(hook), stopRequested_(stopRequested) {}
  bool FlushWindow(const ZipWindow& window) override {
    if (window.Count > 0) decoded_ = true;
    return !stopRequested_ && hook_.FlushWindow(window);
  }
  bool EndMember() override { return hook_.EndMember(); }
  bool Decoded() const { return decoded_; }

 private:
  ZipWindowHook& hook_;
  const bool& stopRequested_;
  bool decoded_ = false;
};

}  // namespace kv::file_scanner_parts
