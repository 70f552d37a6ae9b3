/*
 * Checks whether a virus name can be written in a source line, and converts program signature
 * names to and from their stored form. In the stored form each character is XORed with the one
 * after it and then raised by the name's length, modulo 256. ScrambleName and UnscrambleName undo
 * each other. For example, "AB" is stored as 0x05 0x44, and decoding it gives "AB" back.
 */
#include "tools/kvsig/virus_name.h"

#include "tools/kvsig/database_format.h"

namespace kv::sig {

std::string NameProblem(std::string_view name) {
  if (name.empty()) return "missing name";
  if (name.size() > format::kMaxName) return "name longer than 255 characters";
  if (name.front() == ';' || name.front() == '}') {
    return "a name may not start with ';' or '}' (the scanner drops it)";
  }
  // Catches a leading blank, a trailing blank or two blanks in a row.
  if (name.front() == ' ' || name.back() == ' ' || name.find("  ") != std::string_view::npos) {
    return "blanks in a name must be single and between words";
  }
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) return "a name may hold printable ASCII characters only";
    if (c == '=' || c == '#') return "a name may not hold '=' or '#'";
  }
  return {};
}

std::vector<std::uint8_t> ScrambleName(std::string_view name) {
  const std::size_t n = name.size();
  std::vector<std::uint8_t> stored(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto plain = static_cast<std::uint8_t>(name[i]);
    // The last character is XORed with 0, so it keeps only the length shift. Decoding starts from
    // it.
    auto next = static_cast<std::uint8_t>(i + 1 < n ? name[i + 1] : 0);
    stored[i] = static_cast<std::uint8_t>((plain ^ next) + n);
  }
  return stored;
}

std::string UnscrambleName(const std::vector<std::uint8_t>& stored) {
  const std::size_t n = stored.size();
  std::vector<std::uint8_t> plain(n);
  for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<std::uint8_t>(stored[i] - n);
  // The last byte is already plain, and each earlier byte is restored from the byte after it,
  // which is already restored. The loop stops at i == 2, so the size_t counter never wraps, and
  // names shorter than two bytes skip it.
  for (std::size_t i = n; i >= 2; --i) plain[i - 2] ^= plain[i - 1];
  return std::string(plain.begin(), plain.end());
}

}  // namespace kv::sig
