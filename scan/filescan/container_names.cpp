#include "scan/filescan/container_names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kv {
namespace {

// Compressed tars (".tar.gz" and the like) end in a single file's suffix and
// need no line of their own.
constexpr auto kSuffixes = std::to_array<std::string_view>({
    ".tar", ".tgz",  ".taz", ".tbz",  ".tbz2", ".tb2", ".txz", ".tlz", ".tzst",
    ".gz",  ".bz2",  ".xz",  ".lzma", ".zst",  ".lz4", ".lz",  ".z",   ".7z",
    ".rar", ".cab",  ".iso", ".cpio", ".deb",  ".udeb", ".rpm", ".ar",  ".lzh", ".lha", ".xar"});

bool EndsWithCaseless(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;  // a suffix alone names nothing
  const std::string_view tail = name.substr(name.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char have, char want) {
    return std::tolower(static_cast<unsigned char>(have)) == want;
  });
}

}  // namespace

bool IsContainerName(std::string_view name) {
  return std::ranges::any_of(kSuffixes, [name](std::string_view suffix) { return EndsWithCaseless(name, suffix); });
}

}  // namespace kv
