/*
 * Names the one member of a single compressed file. It takes the last path component and strips
 * the first suffix from the list that it ends with, ignoring case, so "dir/X.TAR.GZ" gives
 * "X.TAR". With no such suffix the name is "data".
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "formats/archive/archive_reader.h"

namespace kv {

std::string SingleMemberName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  static constexpr std::array<std::string_view, 9> kSuffixes = {".gz", ".bz2", ".xz", ".lzma", ".zst",
                                                                 ".lz4", ".Z", ".lz", ".bz"};
  for (const std::string_view suffix : kSuffixes) {
    // A name that is nothing but the suffix, such as ".gz", is not stripped to empty and ends up
    // as "data".
    if (fileName.size() <= suffix.size()) continue;
    const std::string_view tail = fileName.substr(fileName.size() - suffix.size());
    const bool same = std::equal(tail.begin(), tail.end(), suffix.begin(), suffix.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    if (same) return std::string(fileName.substr(0, fileName.size() - suffix.size()));
  }
  return "data";
}

}  // namespace kv
