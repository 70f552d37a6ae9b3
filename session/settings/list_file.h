#pragma once
// List files ("List.cfg", "auto.cfg"): plain text, one entry per line. Lines
// are read up to CR, LF or CR LF and written with CR LF; a blank line is an
// empty entry, so entries keep their places exactly.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/whole_file.h"

namespace kv {

// The longest entry a list holds: a path (PATH_MAX counts the NUL that ends it).
inline constexpr std::size_t kMaxListEntry = PATH_MAX - 1;

// The error of a list file holding a NUL byte: no path can hold one, so the
// file is not a list (a binary file saved under the name, a damaged disk).
const std::error_category& ListFileCategory();
enum class ListFileError { NulByte = 1 };
std::error_code make_error_code(ListFileError error);

struct [[nodiscard]] ListFileContents {
  std::vector<std::string> Entries;
  // Empty when the file was read. A missing file gives
  // no_such_file_or_directory, one over the size limit file_too_large, a NUL
  // byte ListFileError::NulByte; the entries are then empty.
  std::error_code Error;
  // The lines (counted from 1) longer than kMaxListEntry: no path, left out
  // of the entries.
  std::vector<std::size_t> LongLines;

  bool Ok() const { return !Error; }
};

// Reads the list in one pass through a fixed buffer, so a line of any length
// costs time in proportion to it and no more memory than a path.
ListFileContents ReadListFile(const std::string& path, std::uint64_t limit = kWholeFileLimit);

// Replaces the file with the entries, each ended by CR LF. An entry holding a
// line break or a NUL byte would come back as other entries (other paths to
// scan), so such a list is refused with std::errc::invalid_argument and the
// previous file is kept.
WriteStatus WriteListFile(const std::string& path, const std::vector<std::string>& entries);

}  // namespace kv

template <>
struct std::is_error_code_enum<kv::ListFileError> : std::true_type {};
