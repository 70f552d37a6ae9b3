/*
 * Converts between code page 1252 bytes and UTF-8. A byte maps through the 32-entry table when it
 * lies in 0x80 to 0x9F and to the same value otherwise; the reverse direction searches that table.
 * Decoding UTF-8 checks the lead byte, the length, the continuation bytes, the range and
 * surrogates. Encoding writes at most three bytes because every character the code page yields
 * lies below U+10000.
 */
#include "catalogue/cp1252.h"

#include <array>
#include <cstdint>

namespace kv {
namespace {

constexpr char32_t kUndefined = 0xFFFD;

// Bytes 0x80 to 0x9F; all other bytes are the Latin-1 characters of the same value.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178};

char32_t CharacterOfByte(std::uint8_t byte) {
  // The table index is the byte minus 0x80, so byte 0x80 reads entry 0, U+20AC.
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlRange[byte - 0x80];
  return byte;
}

std::optional<std::uint8_t> ByteOfCharacter(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    return static_cast<std::uint8_t>(character);
  }
  for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
    // Without the kUndefined test, U+FFFD would map back to 0x81, the first undefined slot; with
    // it, the five undefined bytes do not survive a round trip and U+FFFD has no byte.
    if (kHighControlRange[i] == character && character != kUndefined) {
      return static_cast<std::uint8_t>(0x80 + i);
    }
  }
  return std::nullopt;
}

// Only the two- and three-byte forms exist here, which is enough for the characters
// CharacterOfByte returns.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at `pos`; returns its length, 0 when the bytes
// there are not well-formed UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  std::size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    out = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, out = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, out = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, out = lead & 0x07;
  } else {
    return 0;
  }
  // A lead byte whose sequence runs past the end of the text is rejected before any continuation
  // byte is read.
  if (text.size() - pos < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    out = out << 6 | (byte(pos + i) & 0x3F);
  }
  // For example, C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused as
  // overlong.
  if (out < minimum || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendUtf8(out, CharacterOfByte(static_cast<std::uint8_t>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, Utf8ToCp1252Failure* failure) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t character = 0;
    const std::size_t length = DecodeUtf8(utf8, pos, character);
    const std::optional<std::uint8_t> byte =
        length == 0 ? std::nullopt : ByteOfCharacter(character);
    if (!byte) {
      // Conversion stops at the first bad character. `character` stays 0 when the bytes are not
      // UTF-8, and `offset` is where that character starts.
      if (failure) *failure = {pos, length == 0, length == 0 ? 0 : character};
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    pos += length;
  }
  return out;
}

}  // namespace kv
