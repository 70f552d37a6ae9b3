#include "engine/signature_matcher.h"

#include "engine/signature_interpreter.h"

namespace kv {

namespace {

// Tries one index list at one position. False when the hit list is full and
// the match operation must end.
bool TryList(const SignatureDatabase& database, const MatchWindow& window, HitList& hits,
             unsigned entry, std::uint32_t position, SearchMemo& memo) {
  for (const IndexRecord& record : database.IndexList(entry)) {
    if (hits.IsFull()) return false;
    if ((record.ClassMask & window.WindowClass) == 0) continue;
    if (!SignatureIndex::PrefixMatches(record, window.Buffer + position, window.Count - position)) {
      continue;
    }
    if (const auto nameRecord = TrySignature(database.SignatureArea(), window,
                                             record.SignatureOffset, position, &memo)) {
      hits.Add(*nameRecord);
    }
  }
  return true;
}

}  // namespace

void MatchSignatures(const SignatureDatabase& database, const MatchWindow& window, HitList& hits) {
  hits.Clear();
  if (window.Buffer == nullptr) return;
  // The last byte of the window never starts a match.
  const SignatureIndex& index = database.Index();
  SearchMemo memo;
  for (std::uint32_t position = 0; position + 1 < window.Count; ++position) {
    const std::uint8_t byte = window.Buffer[position];
    if (!index.ListMayMatch(byte, window.Buffer[position + 1])) continue;
    if (!TryList(database, window, hits, byte, position, memo)) return;
  }
}

void MatchEntryList(const SignatureDatabase& database, const MatchWindow& window, HitList& hits) {
  hits.Clear();
  if (window.Buffer == nullptr || window.Count == 0) return;
  SearchMemo memo;
  TryList(database, window, hits, SignatureDatabase::kEntryPointList, 0, memo);
}

}  // namespace kv
