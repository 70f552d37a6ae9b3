/*
 * Judges and displays archive member names. MemberNameStaysInFolder splits a name on both "/" and
 * "\" and refuses any ".." part, while EscapedMemberName rewrites control bytes and backslashes so
 * that a name always prints as one line.
 */
#include "update/upgrade/member_names.h"

namespace kv {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool MemberNameStaysInFolder(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (IsSeparator(name.front()) || IsSeparator(name.back())) return false;
  // Only a letter followed by a colon counts as a drive: "a:b" is refused, "1:b" is not.
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return false;
  std::size_t start = 0;
  // The final part ends at size(). Empty parts can come only from doubled separators such as
  // "a//b", which passes.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string EscapedMemberName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // A line feed, byte 0x0A, is shown as \x0A; bytes from 0x80 upward pass through unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else if (c == '\\') {
      shown += "\\\\";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace kv
