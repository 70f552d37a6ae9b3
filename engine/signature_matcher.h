#pragma once
// The two matchers over the window: program signatures from the index lists,
// and the macro tree. Each empties the hit list, then records up to 30 hits.

#include "engine/match_window.h"
#include "engine/signature_database.h"

namespace kv {

// Tries, at every position of the window but the last, the index list of the
// byte there. After a hit the next record of the same list is tried at the same
// position, then the walk goes on at the next position; so the hits come in
// order of position, then of list order, and only window bytes are read.
void MatchSignatures(const SignatureDatabase& database, const MatchWindow& window, HitList& hits);

// Tries the entry point list once, at the window's first byte.
void MatchEntryList(const SignatureDatabase& database, const MatchWindow& window, HitList& hits);

// Walks the macro tree from every position of the window, the last included.
void MatchMacroTree(const SignatureDatabase& database, const MatchWindow& window, HitList& hits);

}  // namespace kv
