#pragma once
// Removal of the macros of a Word 6/7 document, in place: every macro keeps
// its descriptor, but its name, its description and its text become blanks
// of the same length, so nothing can start by itself any more and the file
// keeps its size and layout.
//
// The document is changed in place, so it stays the same file (its hard
// links, owner and permissions), but never without a synced backup beside it
// ("<document>.kv-backup-<letters>.tmp"): a write that fails puts the backup
// back, and a process killed half-way leaves the backup for the user.

#include <string>

namespace kv {

// True when the document opened as a Word 6/7 document with a command table
// and every write went through whole and reached the disk. A write that stops
// short (a text that runs past its stream) makes the answer false, so that a
// document is never taken for cleaned when part of a macro may be left; a
// write or sync the disk refuses also puts the document back as it was, so it
// is never left half-written.
[[nodiscard]] bool RemoveMacros(const std::string& path);

}  // namespace kv
