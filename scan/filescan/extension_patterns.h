#pragma once
// The extension filter: which names are scanned, and as what. The extension is
// the text after the last "." of the whole name, cut to three characters and
// upper-cased; a pattern of three characters matches it place by place, "?"
// matching anything. A shorter extension ends with a zero, which only "?"
// matches: "DO" matches "DO?", a one-character extension matches nothing.
// The kind comes from the pattern's text, not its place in the list, because
// the runs order their lists differently.
//
// While the archives option is on, the names of the other containers
// (container_names.h) are archives too, before any pattern is asked: a
// pattern that happens to match ".tgz" must not make a tarball a program.

#include <optional>
#include <string_view>

#include "scan/context/scan_options.h"

namespace kv {

enum class FileKind { Plain, Archive, Document };

// The kind the first matching pattern gives, or nothing when no pattern in
// force matches. "ZIP" and the container names are in force only while
// `checkArchives` is on.
std::optional<FileKind> KindByExtension(std::string_view name, const ExtensionPatternList& patterns,
                                        bool checkArchives);

}  // namespace kv
