#pragma once
// Which archive member names may be unpacked into the program folder: only
// relative names that stay inside it. Refused are empty names, names with a
// NUL, absolute names ("/x", "\x"), names beginning with a drive ("C:x"), names
// with a ".." part (with "/" or "\" as the separator, so a name made on
// Windows is judged the same), and folder entries (ending in "/" or "\").

#include <string>
#include <string_view>

namespace kv {

bool MemberNameStaysInFolder(std::string_view name);

// A member name as the update page shows it: control characters (a line
// break, an escape) and the backslash become "\xNN" and "\\", so a name is
// always one line that shows its own bytes and can never pass for a line of
// the program's.
std::string EscapedMemberName(std::string_view name);

}  // namespace kv
