#pragma once
// Reading and writing small files (settings, lists, logs) as a whole.
//
// A file is never rewritten in place: the new contents go to a fresh file in
// the same folder, which is flushed to the disk and then renamed over the old
// one. A write that fails at any step therefore leaves the previous file as it
// was, and the failure is handed back to the caller rather than lost.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kv {

// The outcome of writing a file. `Error` is empty when the write worked.
struct [[nodiscard]] WriteStatus {
  std::error_code Error;
  std::string Path;  // the file that could not be written

  bool Ok() const { return !Error; }
  // The file and the system's reason ("/path/report.log: No space left on
  // device"), for a box whose own words come from the catalogue.
  std::string Message() const;

  static WriteStatus Failed(std::string path, std::error_code error) { return {error, std::move(path)}; }
};

// The most ReadWholeFile reads unless told otherwise: far above any settings
// file, list or log, and small enough that a wrong name cannot eat the memory.
inline constexpr std::uint64_t kWholeFileLimit = std::uint64_t{64} << 20;

struct [[nodiscard]] FileContents {
  std::string Bytes;
  std::error_code Error;  // empty when the whole file was read
};

// Reads the whole of a regular file of at most `limit` bytes. Anything else (a
// folder, a FIFO that would block, a device that never ends) is an error, not
// a file to read; a larger file gives file_too_large.
FileContents ReadWholeFile(const std::string& path, std::uint64_t limit = kWholeFileLimit);

// Replaces `path` with `bytes` as described above. A replaced file keeps its
// permission bits (and its owner, when the superuser writes it); a new one
// gets `newMode` less the umask. When `path` is a symbolic link, the file it
// leads to is replaced and the link stays.
WriteStatus ReplaceWholeFile(const std::string& path, std::string_view bytes, unsigned newMode = 0666);

}  // namespace kv
