#pragma once
// The scan engine's state, held once by the program (and as often as a test
// likes):
//
//   ScanEngine
//   ├── database  SignatureDatabase: loaded per resource scan (LoadSignatures /
//   │             FreeSignatures), the macro name file open around it, and the
//   │             names of the last findings (CurrentVirusName,
//   │             CurrentMacroVirusName, the NameCache)
//   ├── window    MatchWindow: a buffer the owner provides (SetMatchWindow: the
//   │             driver's 4000-byte window, or the 32768-byte decompression
//   │             window during a ZIP scan) and what the reader found out
//   │             about the bytes in it
//   └── hits      HitList: up to 30 hits of the last match operation
//
// The operations take the parts they need:
//   ReadFileHead(window, file), ReadFileTail(window), DetectWindowType(window)
//   MatchSignatures / MatchEntryList / MatchMacroTree(database, window, hits)
//   database.DecodeVirusName(hits), database.ReadMacroVirusName(hits)
// A caller that holds bytes in memory (the ZIP scan) sets window.Buffer and
// window.Count itself and calls DetectWindowType and the matchers.

#include "engine/file_handle.h"
#include "engine/match_window.h"
#include "engine/signature_database.h"
#include "engine/signature_matcher.h"
#include "engine/window_reader.h"

namespace kv {

struct ScanEngine {
  SignatureDatabase database;
  MatchWindow window;
  HitList hits;
};

}  // namespace kv
