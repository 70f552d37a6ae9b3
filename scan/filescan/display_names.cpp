#include "scan/filescan/display_names.h"

namespace kv {

namespace {

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string MemberName(std::string_view stored) { return std::string(stored.substr(0, stored.find('\0'))); }

std::string NestedDisplayName(std::string_view outer, std::string_view member) {
  std::string name;
  name.reserve(outer.size() + 3 + member.size());
  name.append(outer).append("-->").append(member);
  if (name.size() > kMaxDisplayNameLength) {
    std::size_t cut = kMaxDisplayNameLength;
    // Steps back at most three bytes, to the start of the letter being cut.
    for (int back = 0; back < 3 && cut > 0 && IsUtf8Continuation(name[cut]); ++back) --cut;
    name.resize(cut);
  }
  return name;
}

}  // namespace kv
