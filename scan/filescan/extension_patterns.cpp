/*
 * Decides what a name is scanned as. While archives are checked, the container names are asked
 * first; otherwise the name's extension is taken once and the patterns are tried in list order,
 * the first match giving a kind read from that pattern's own text.
 */
#include "scan/filescan/extension_patterns.h"

#include <array>

#include "scan/filescan/container_names.h"

namespace kv {

namespace {

constexpr std::size_t kExtensionLength = 3;
using Extension = std::array<char, kExtensionLength>;

char UpperCased(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Up to three characters, then zeros; no extension at all reads as two blanks.
Extension ExtensionOf(std::string_view name) {
  Extension extension{};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) {
    extension = {' ', ' ', '\0'};
    return extension;
  }
  // Only the text after the last dot counts, cut to three: "a.tar.html" yields "HTM".
  const std::string_view text = name.substr(dot + 1, kExtensionLength);
  for (std::size_t i = 0; i < text.size(); ++i) extension[i] = UpperCased(text[i]);
  return extension;
}

bool Matches(std::string_view pattern, const Extension& extension) {
  for (std::size_t i = 0; i < kExtensionLength; ++i) {
    // A pattern shorter than three places is padded with zeros, so "DO" takes "x.do" but not
    // "x.doc", whose third place "C" is no zero.
    const char wanted = i < pattern.size() ? pattern[i] : '\0';
    if (wanted != '?' && wanted != extension[i]) return false;
  }
  return true;
}

FileKind KindOfPattern(std::string_view pattern) {
  if (pattern == "DO?" || pattern == "XLS") return FileKind::Document;
  if (pattern == "ZIP") return FileKind::Archive;
  return FileKind::Plain;
}

}  // namespace

std::optional<FileKind> KindByExtension(std::string_view name, const ExtensionPatternList& patterns,
                                        bool checkArchives) {
  if (checkArchives && IsContainerName(name)) return FileKind::Archive;
  const Extension extension = ExtensionOf(name);
  for (const std::string& pattern : patterns) {
    const FileKind kind = KindOfPattern(pattern);
    if (kind == FileKind::Archive && !checkArchives) continue;
    if (Matches(pattern, extension)) return kind;
  }
  return std::nullopt;
}

}  // namespace kv
