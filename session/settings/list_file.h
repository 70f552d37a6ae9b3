#pragma once
// List files ("List.cfg", "auto.cfg"): plain text, one entry per line. Lines
// are read up to CR, LF or CR LF and written with CR LF; a blank line is an
// empty entry, so entries keep their places exactly.

#include <optional>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"

namespace kv {

// The entries of the file, nullopt when it cannot be read. The text ends at a
// NUL byte: no path can hold one, and what follows it is not a list.
std::optional<std::vector<std::string>> ReadListFile(const std::string& path);

// Replaces the file with the entries, each ended by CR LF. An entry holding a
// line break or a NUL byte would come back as other entries (other paths to
// scan), so such a list is refused with std::errc::invalid_argument and the
// previous file is kept.
WriteStatus WriteListFile(const std::string& path, const std::vector<std::string>& entries);

}  // namespace kv
