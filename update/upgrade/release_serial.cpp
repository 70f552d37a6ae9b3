/*
 * Reads and records the installed release serial as a short text file of decimal digits in the
 * program folder. A missing file reads as 0 and any other oddity as nullopt.
 */
#include "update/upgrade/release_serial.h"

#include <cerrno>
#include <charconv>

namespace kv {

namespace {

// Far more than the 20 digits of the largest serial and a line end.
constexpr std::uint64_t kSerialFileLimit = 64;

}  // namespace

std::optional<std::uint64_t> ReadInstalledSerial(const std::string& programFolder) {
  const FileContents file = ReadWholeFile(programFolder + kReleaseSerialFile, kSerialFileLimit);
  if (file.Error == std::errc::no_such_file_or_directory) return 0;
  if (file.Error) return std::nullopt;
  std::string_view digits = file.Bytes;
  // One trailing line end is allowed, matching what RecordInstalledSerial writes: "42\n" reads as
  // 42, but "42\n\n" fails because from_chars stops before the remaining line end.
  if (digits.ends_with('\n')) digits.remove_suffix(1);
  // More than 20 digits cannot fit in 64 bits. A 20-digit value above the maximum is rejected by
  // from_chars as out of range.
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  std::uint64_t serial = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return serial;
}

WriteStatus RecordInstalledSerial(const std::string& programFolder, std::uint64_t serial) {
  return ReplaceWholeFile(programFolder + kReleaseSerialFile, std::to_string(serial) + "\n", 0644);
}

}  // namespace kv
