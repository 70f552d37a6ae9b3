#pragma once
// Removal of the macros of a Word 6/7 document, in place: every macro keeps
// its descriptor, but its name, its description and its text become blanks
// of the same length, so nothing can start by itself any more and the file
// keeps its size and layout.

#include <string>

namespace kv {

// True when the document opened as a Word 6/7 document with a command table
// and every write went through whole. A write that fails or stops short (the
// disk, or a text that runs past its stream) makes the answer false, so that
// a document is never taken for cleaned when part of a macro may be left.
[[nodiscard]] bool RemoveMacros(const std::string& path);

}  // namespace kv
