// The body of a program or entry signature as a list of tokens, in the form the
// source writes them:
//   4D5A90      literal bytes          *N          skip N bytes
//   {N}         window search (N tries) for the token that follows
//   5? / ?5     high / low nibble of the next byte
//   @program    the content starts like a program
//   $<=N        at most N bytes from here to the end of the file or image
//   ^           compare against the copy of the file's first 28 bytes
//   %decryptor  %cipher   the two built-in routines
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sig {

enum class TokenKind {
  Literal,
  Skip,
  WindowSearch,
  HighNibble,
  LowNibble,
  ModeCheck,
  EndDistance,
  HeaderSwitch,
  Decryptor,
  Cipher,
};

struct BodyToken {
  TokenKind kind = TokenKind::Literal;
  std::vector<std::uint8_t> bytes;  // Literal only
  unsigned value = 0;               // Skip, WindowSearch, nibbles, EndDistance

  bool operator==(const BodyToken&) const = default;
};

using Body = std::vector<BodyToken>;

// Throws Refusal for a token that is malformed or out of range.
BodyToken ParseBodyToken(std::string_view text);

// Parses a run of hex digits ("4D5A90"); throws Refusal.
std::vector<std::uint8_t> ParseHexBytes(std::string_view text);
std::string FormatHexBytes(const std::vector<std::uint8_t>& bytes);

// Adjacent literals become one, adjacent skips become one, skips of 0 vanish:
// none of these change what the body matches.
Body NormaliseBody(const Body& body);

// Tokens separated by single blanks.
std::string FormatBody(const Body& body);

}  // namespace kv::sig
