#pragma once
// The text rules of freedesktop desktop entry files (.desktop, .directory).
//
// Values of type string are written with the general escapes (\\ \n \t \r,
// and \s for a leading blank). A command line (Exec) is a list of arguments;
// every argument is written quoted, with ", `, $ and \ escaped by a backslash
// and % doubled, and the general escapes are applied to the result. So a
// program path with blanks, quotes, dollars or percent signs starts exactly
// that program, and no character of it is ever taken as a field code or by a
// shell.

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A value of type string or localestring, escaped for a "Key=Value" line.
std::string EscapeDesktopValue(std::string_view value);

// One argument of an Exec value, quoted (before the general escapes).
std::string QuoteExecArgument(std::string_view argument);

// The Exec value for `arguments`, ready for the "Exec=" line.
std::string ExecValue(const std::vector<std::string>& arguments);

// A name made of lower-case ASCII letters, digits and "-", for file names and
// menu names built from a title; "entry" when nothing of it is left.
std::string DesktopSlug(std::string_view text);

}  // namespace kv
