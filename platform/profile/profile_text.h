#pragma once
// The text of an initialisation file, held in memory:
//
//   [Section]
//   Key=Value
//   ; a comment
//
// Sections and keys are matched without regard to (ASCII) case. Spaces and tabs
// around a name or a value do not count, and one pair of matching quotes ("" or
// '') around a value is dropped. Only the first section of a name is searched,
// and in it the first key of a name. Comments, lines without "=" and lines
// before the first section never match, but they stay in the text.
//
// Setting a key changes the one line that holds it, or adds one line, and
// leaves every other byte of the text as it was; new lines take the line end
// the text already uses (CR LF for a new text).

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kv {

class ProfileText {
 public:
  explicit ProfileText(std::string_view text = {});

  // The value of `key` in `section`, nullopt when the section or the key is
  // missing. An existing key with nothing after "=" gives the empty text. A
  // value ends at a NUL byte, as a value handed on as a C string would.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;

  // Sets `key` in `section` to `value`: the key's line is rewritten in place;
  // a new key goes after the last key of the section; a new section goes at the
  // end of the text. Returns std::errc::invalid_argument, and changes nothing,
  // when the names or the value cannot be stored as given: a line break or NUL
  // anywhere, "]" in a section, "=" in a key, or a key that would not be found
  // again (empty, starting with ";" or "[", blanks around it).
  std::error_code Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole text, ready to be written.
  std::string Text() const;

 private:
  struct Line {
    std::string Text;
    std::string End;
  };

  std::vector<Line> lines_;
  std::string newLine_;
};

}  // namespace kv
