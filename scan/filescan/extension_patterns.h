#pragma once
// The extension filter: which names are scanned, and as what. The extension is
// the text after the last "." of the whole name, cut to three characters and
// upper-cased; a pattern of three characters matches it place by place, "?"
// matching anything. A shorter extension ends with a zero, which only "?"
// matches: "DO" matches "DO?", a one-character extension matches nothing.
// The kind comes from the pattern's text, not its place in the list, because
// the runs order their lists differently.

#include <optional>
#include <string_view>

#include "scan/context/scan_options.h"

namespace kv {

enum class FileKind { Plain, Archive, Document };

// The kind the first matching pattern gives, or nothing when no pattern in
// force matches. "ZIP" is in force only while `checkArchives` is on.
std::optional<FileKind> KindByExtension(std::string_view name, const ExtensionPatternList& patterns,
                                        bool checkArchives);

}  // namespace kv
