#pragma once
// Takes the lines of one database file of a known kind into the builder and
// counts each as imported or skipped by reason.

#include <cstdint>
#include <string_view>

#include "imported/set/imported_set_builder.h"
#include "tools/kvsig/clamav/database_kind.h"
#include "tools/kvsig/clamav/import_counts.h"

namespace kv::clamav {

// The longest line taken. Real lines are far shorter (a long .ndb hex is a few
// kilobytes); what is longer cannot fit the matcher's windows anyway.
inline constexpr std::size_t kMaxLineLength = 64 * 1024;

class LineImporter {
 public:
  LineImporter(ImportedSetBuilder& builder, ImportCounts& counts) : builder_(builder), counts_(counts) {}

  void Line(const DatabaseKind& kind, std::string_view line);
  void OverlongLine(const DatabaseKind& kind);

 private:
  ImportedSetBuilder& builder_;
  ImportCounts& counts_;
};

}  // namespace kv::clamav
