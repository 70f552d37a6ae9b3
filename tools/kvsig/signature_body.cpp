/*
 * Parses the source tokens of a program or entry signature body into BodyTokens and writes them
 * back as text. ParseBodyToken tries the fixed words first, then the prefixed forms (skip, window
 * search, end distance), then two-character nibbles, and falls back to a hex literal. Numbers go
 * through ParseNumber's range check and literals through ParseHexBytes. NormaliseBody merges
 * neighbouring tokens, and FormatBody writes each kind in the spelling ParseBodyToken reads.
 */
#include "tools/kvsig/signature_body.h"

#include "tools/kvsig/refusal.h"

#include <algorithm>
#include <optional>

namespace kv::sig {
namespace {

// Upper and lower case letters are both accepted, so 'a' and 'A' both give 10.
std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return std::nullopt;
}

// A decimal number within [low, high]; anything else is refused with what.
unsigned ParseNumber(std::string_view digits, unsigned low, unsigned high,
                     std::string_view token, const std::string& what) {
  // An empty digit string, as in '*' or '{}', is malformed rather than out of range.
  if (digits.empty()) throw Refusal("malformed token '" + std::string(token) + "'");
  unsigned value = 0;
  bool tooLarge = false;
  for (char c : digits) {
    if (c < '0' || c > '9') throw Refusal("malformed token '" + std::string(token) + "'");
    // Every character is still checked as a digit even after the value is too large; with high
    // 65535, '70000' reaches 70000 at its fifth digit, is pinned to 65535 and then refused.
    value = value * 10 + static_cast<unsigned>(c - '0');
    tooLarge = tooLarge || value > high;
    if (tooLarge) value = high;  // keeps the arithmetic from wrapping
  }
  // Too large and too small give the same message with the allowed range, for example '{1}' gives
  // "window search out of range in '{1}' (2-100)".
  if (tooLarge || value < low) {
    throw Refusal(what + " out of range in '" + std::string(token) + "' (" +
                  std::to_string(low) + "-" + std::to_string(high) + ")");
  }
  return value;
}

// Builds a token with no bytes; value stays 0 for kinds that carry none.
BodyToken Token(TokenKind kind, unsigned value = 0) {
  BodyToken token;
  token.kind = kind;
  token.value = value;
  return token;
}

}  // namespace

std::vector<std::uint8_t> ParseHexBytes(std::string_view text) {
  // Checked before any digit is read, so 'ABC' is refused as odd, not as malformed.
  if (text.size() % 2 != 0) {
    throw Refusal("odd number of hex digits in '" + std::string(text) + "'");
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto high = HexDigit(text[i]);
    auto low = HexDigit(text[i + 1]);
    if (!high || !low) throw Refusal("malformed token '" + std::string(text) + "'");
    // The first digit of each pair is the high nibble: '4D' gives 4*16+13 = 77.
    bytes.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
  }
  return bytes;
}

// Two upper-case digits a byte, with no separators: the byte 0x0A becomes '0A'.
std::string FormatHexBytes(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

BodyToken ParseBodyToken(std::string_view text) {
  // The exact words are matched first, so '^' and the '%' words never reach the hex fallback.
  if (text == "@program") return Token(TokenKind::ModeCheck);
  if (text == "^") return Token(TokenKind::HeaderSwitch);
  if (text == "%decryptor") return Token(TokenKind::Decryptor);
  if (text == "%cipher") return Token(TokenKind::Cipher);
  if (text.starts_with('*')) {
    // The upper bound only keeps the number sane; the length of the encoded
    // signature limits it far more.
    return Token(TokenKind::Skip, ParseNumber(text.substr(1), 1, 65535, text, "skip"));
  }
  // The braces are stripped and what is inside must be 2 to 100, so '{5}' gives a WindowSearch
  // with value 5.
  if (text.starts_with('{') && text.ends_with('}') && text.size() >= 2) {
    return Token(TokenKind::WindowSearch,
                 ParseNumber(text.substr(1, text.size() - 2), 2, 100, text, "window search"));
  }
  // Unlike a skip, '$<=0' is accepted.
  if (text.starts_with("$<=")) {
    return Token(TokenKind::EndDistance,
                 ParseNumber(text.substr(3), 0, 65535, text, "end distance"));
  }
  if (text.size() == 2 && (text[0] == '?' || text[1] == '?')) {
    bool high = text[1] == '?';
    auto digit = HexDigit(high ? text[0] : text[1]);
    if (!digit) throw Refusal("malformed nibble '" + std::string(text) + "'");
    return Token(high ? TokenKind::HighNibble : TokenKind::LowNibble, *digit);
  }
  // Only a token that starts with a hex digit is tried as a literal. 'xyz' is refused here as
  // unknown, while '4G' fails inside ParseHexBytes as malformed.
  if (text.empty() || !HexDigit(text[0])) {
    throw Refusal("unknown token '" + std::string(text) + "'");
  }
  BodyToken literal;
  literal.kind = TokenKind::Literal;
  literal.bytes = ParseHexBytes(text);
  return literal;
}

Body NormaliseBody(const Body& body) {
  Body result;
  for (const BodyToken& token : body) {
    // Zero skips are dropped before merging, so literal, '*0', literal joins into a single
    // literal.
    if (token.kind == TokenKind::Skip && token.value == 0) continue;
    // Only Literal and Skip tokens merge; adjacent nibbles or window searches stay separate.
    if (!result.empty() && result.back().kind == token.kind) {
      BodyToken& last = result.back();
      if (token.kind == TokenKind::Literal) {
        last.bytes.insert(last.bytes.end(), token.bytes.begin(), token.bytes.end());
        continue;
      }
      if (token.kind == TokenKind::Skip) {
        // Saturates long before wrapping; the encoder refuses such a skip anyway.
        last.value = std::min(last.value + token.value, 1000000u);
        continue;
      }
    }
    result.push_back(token);
  }
  return result;
}

std::string FormatBody(const Body& body) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const BodyToken& token : body) {
    if (!text.empty()) text += ' ';
    switch (token.kind) {
      case TokenKind::Literal: text += FormatHexBytes(token.bytes); break;
      // Appended piece by piece: GCC 12 warns wrongly about "x" + string.
      case TokenKind::Skip: text += '*'; text += std::to_string(token.value); break;
      case TokenKind::WindowSearch:
        text += '{';
        text += std::to_string(token.value);
        text += '}';
        break;
      // Only the low four bits of a nibble value are printed, as one digit.
      case TokenKind::HighNibble: text += kDigits[token.value & 15]; text += '?'; break;
      case TokenKind::LowNibble: text += '?'; text += kDigits[token.value & 15]; break;
      case TokenKind::ModeCheck: text += "@program"; break;
      case TokenKind::EndDistance: text += "$<="; text += std::to_string(token.value); break;
      case TokenKind::HeaderSwitch: text += "^"; break;
      case TokenKind::Decryptor: text += "%decryptor"; break;
      case TokenKind::Cipher: text += "%cipher"; break;
    }
  }
  return text;
}

}  // namespace kv::sig
