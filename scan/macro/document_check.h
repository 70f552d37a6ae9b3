#pragma once
// The check of an office document for macro viruses. A Word 6/7 document is
// read through its command table: each macro is decrypted and matched against
// the macro tree, and a document with a self-starting macro (AutoOpen,
// AutoClose, Payload, AutoExec) but no CleanAll macro is reported as suspect.
// Any other file (another compound file, a later Word layout, a spreadsheet,
// something that is no compound file at all) is matched as raw bytes, in
// blocks of 4000 that do not overlap.

#include <string>

#include "platform/files/file_reads.h"
#include "scan/context/scan_context.h"

namespace kv {

// Reports the findings under `displayName` and counts macro viruses in
// context.counters.InfectedFound. True when a macro virus was reported; the
// suspect entry neither counts nor makes the result true. Reads through the
// engine buffer, which it makes the match window.
bool CheckDocument(ScanContext& context, const std::string& path, const std::string& displayName);
// The same for a document the caller opened for reading.
bool CheckDocument(ScanContext& context, OpenedFile document, const std::string& displayName);

}  // namespace kv
