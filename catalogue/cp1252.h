#pragma once
// Catalogue texts are 8-bit Windows ANSI (code page 1252); the windows and kvscan
// show UTF-8. These convert between the two.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// become U+FFFD, so a stray byte in a catalogue never reaches the screen as a
// control character.
std::string Cp1252ToUtf8(std::string_view text);

struct Utf8ToCp1252Failure {
  std::size_t offset = 0;        // byte offset in the UTF-8 text
  bool invalidUtf8 = false;      // the bytes there are not UTF-8 at all
  char32_t character = 0;        // otherwise: the character the code page lacks
};

// The code-page form of a UTF-8 text, or nothing (with `failure` filled in when
// given) when the text is not valid UTF-8 or holds a character that has no byte
// in the code page.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, Utf8ToCp1252Failure* failure = nullptr);

}  // namespace kv
