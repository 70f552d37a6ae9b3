/*
 * Keeps one KindCounts per kind in a vector indexed by kind number, and a map counting the
 * matcher's refusal texts by (kind, text). Print writes a fixed-width table of the kinds that saw
 * any file or line, then each nonzero skip reason per kind. Refused skips appear only as per-text
 * lines from the map.
 */
#include "tools/kvsig/clamav/import_counts.h"

#include <iomanip>
#include <numeric>

namespace kv::clamav {
namespace {

// More distinct refusal texts than this are counted under one line.
constexpr std::size_t kMaxRefusalTexts = 32;
constexpr std::string_view kOtherRefusals = "other refusals";

}  // namespace

// The total over every skip reason of the kind.
std::uint64_t KindCounts::Skipped() const { return std::accumulate(skipped.begin(), skipped.end(), std::uint64_t{0}); }

// One entry per kind, so Of accepts every number in AllKinds(); other numbers throw from at().
ImportCounts::ImportCounts() : kinds_(AllKinds().size()) {}

void ImportCounts::AddRefusal(std::uint16_t kind, const std::string& text) {
  auto key = std::make_pair(kind, text);
  // The cap counts distinct keys across all kinds together. Once 32 exist, a new text is counted
  // under (kind, "other refusals"), which can add one more key per kind; a text already present
  // keeps its own count.
  if (!refusals_.contains(key) && refusals_.size() >= kMaxRefusalTexts) key.second = kOtherRefusals;
  ++refusals_[key];
}

std::uint64_t ImportCounts::SignaturesKept() const {
  std::uint64_t kept = 0;
  for (const DatabaseKind& kind : AllKinds()) {
    if (kind.role == KindRole::FileHashes || kind.role == KindRole::SectionHashes || kind.role == KindRole::Bodies) {
      const KindCounts& counts = kinds_[kind.number];
      // The subtraction is unsigned, so it needs ignored plus duplicates to be no more than
      // imported for the kind.
      kept += counts.imported - counts.ignored - counts.duplicates;
    }
  }
  return kept;
}

void ImportCounts::Print(std::ostream& out) const {
  for (const std::string& source : sources_) out << "read " << source << "\n";
  out << std::left << std::setw(6) << "kind" << std::right << std::setw(7) << "files" << std::setw(12) << "lines"
      << std::setw(12) << "imported" << std::setw(10) << "ignored" << std::setw(11) << "duplicate" << std::setw(12)
      << "skipped" << "\n";
  for (const DatabaseKind& kind : AllKinds()) {
    const KindCounts& c = kinds_[kind.number];
    // Kinds with no files and no lines are left out of the table.
    if (c.files == 0 && c.lines == 0) continue;
    out << std::left << std::setw(6) << kind.extension << std::right << std::setw(7) << c.files << std::setw(12)
        << c.lines << std::setw(12) << c.imported << std::setw(10) << c.ignored << std::setw(11) << c.duplicates
        << std::setw(12) << c.Skipped() << "\n";
  }
  bool heading = false;
  for (const DatabaseKind& kind : AllKinds()) {
    const KindCounts& c = kinds_[kind.number];
    for (std::size_t reason = 0; reason < kSkipReasonCount; ++reason) {
      // Refused is skipped here because its count is broken down by text in the loop below; the
      // heading is printed once, before the first reason line.
      if (c.skipped[reason] == 0 || static_cast<SkipReason>(reason) == SkipReason::Refused) continue;
      if (!heading) out << "skipped by reason:\n";
      heading = true;
      out << "  " << kind.extension << ": " << SkipReasonText(static_cast<SkipReason>(reason)) << ": "
          << c.skipped[reason] << "\n";
    }
    // The map is ordered by kind and then text, and it is scanned in full for each kind.
    for (const auto& [key, count] : refusals_) {
      if (key.first != kind.number) continue;
      if (!heading) out << "skipped by reason:\n";
      heading = true;
      out << "  " << kind.extension << ": " << SkipReasonText(SkipReason::Refused) << " (" << key.second
          << "): " << count << "\n";
    }
  }
}

}  // namespace kv::clamav
