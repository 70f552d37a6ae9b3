#pragma once
// The change of extension that makes an infected file harmless to start by
// double click: the first letter after the dot becomes "V" (A.EXE becomes
// A.VXE, A.DOC becomes A.VOC), and a file with no extension, or one of a
// single letter, gets ".VIR".

#include <string>

namespace kv {

// The extension of `path` with its dot: from the last "." of the file name
// part to the end; empty when the file name has no dot.
std::string ExtensionOf(const std::string& path);

// `path` with the changed extension: by the rule above, or, when
// `newExtension` is given (without its dot), with that extension in place of
// the one it has.
std::string ChangedExtensionPath(const std::string& path, const std::string& newExtension = {});

// Renames `from` to `to`, each name in an open folder (a link is renamed,
// never followed), only when nothing is called `to` yet: an existing file is
// never replaced. 0 when the file now goes by `to` alone, else the errno value
// (EEXIST: the name is taken).
[[nodiscard]] int RenameWithoutReplacingAt(int fromFolder, const std::string& from, int toFolder,
                                           const std::string& to);

}  // namespace kv
