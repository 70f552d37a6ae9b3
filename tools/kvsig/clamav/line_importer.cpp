/*
 * Routes one database line by its kind's role to the matching parser and, on success, to the
 * builder, keeping the per-kind counts in ImportCounts. Both entry points add one to lines; a line
 * then ends either in imported or in exactly one skipped reason, and a Refused body also adds its
 * refusal text to the kind's refusal counts. OverlongLine is the path for lines the splitter
 * dropped, counted as LineTooLong without being parsed.
 */
#include "tools/kvsig/clamav/line_importer.h"

#include <span>
#include <variant>

#include "tools/kvsig/clamav/hash_line.h"
#include "tools/kvsig/clamav/ignore_line.h"
#include "tools/kvsig/clamav/ndb_line.h"

namespace kv::clamav {

void LineImporter::OverlongLine(const DatabaseKind& kind) {
  KindCounts& counts = counts_.Of(kind.number);
  ++counts.lines;
  ++counts.skipped[static_cast<std::size_t>(SkipReason::LineTooLong)];
}

void LineImporter::Line(const DatabaseKind& kind, std::string_view line) {
  KindCounts& counts = counts_.Of(kind.number);
  ++counts.lines;
  // Returns void, so each case can end with return skip(...), which leaves the imported count
  // untouched.
  auto skip = [&counts](SkipReason reason) { ++counts.skipped[static_cast<std::size_t>(reason)]; };
  switch (kind.role) {
    case KindRole::FileHashes:
    case KindRole::SectionHashes:
    case KindRole::AllowedHashes: {
      // Section hash lines put the size before the hash; file and allowed hash lines put the hash
      // first.
      const HashLayout layout = kind.role == KindRole::SectionHashes ? HashLayout::SizeFirst : HashLayout::HashFirst;
      const std::variant<HashLine, SkipReason> parsed = ParseHashLine(line, layout);
      if (const auto* reason = std::get_if<SkipReason>(&parsed)) return skip(*reason);
      const HashLine& hash = std::get<HashLine>(parsed);
      // The parsed digest array is sized for the longest hash; first() trims it to the length of
      // the type actually read.
      const std::span digest = std::span(hash.digest).first(DigestLength(hash.type));
      if (kind.role == KindRole::FileHashes) {
        builder_.AddFileHash(hash.type, digest, hash.size, hash.name, kind.number);
      } else if (kind.role == KindRole::SectionHashes) {
        builder_.AddSectionHash(hash.type, digest, hash.size, hash.name, kind.number);
      } else {
        // Allowed hashes are handed over with neither name nor kind number.
        builder_.AddAllowedHash(hash.type, digest, hash.size);
      }
      break;
    }
    case KindRole::IgnoredNames: {
      const std::variant<std::string_view, SkipReason> parsed = ParseIgnoreLine(line);
      if (const auto* reason = std::get_if<SkipReason>(&parsed)) return skip(*reason);
      builder_.IgnoreName(std::get<std::string_view>(parsed));
      break;
    }
    case KindRole::Bodies: {
      const std::variant<NdbLine, NdbSkip> parsed = ParseNdbLine(line);
      if (const auto* problem = std::get_if<NdbSkip>(&parsed)) {
        skip(problem->reason);
        // Only Refused carries text; every other body reason fits the fixed reason table.
        if (problem->reason == SkipReason::Refused) counts_.AddRefusal(kind.number, problem->refusal);
        return;
      }
      const NdbLine& body = std::get<NdbLine>(parsed);
      builder_.AddBody(body.signature, body.name, kind.number);
      break;
    }
    case KindRole::NotImported:
    case KindRole::Info:
    case KindRole::Container:
      // Known kinds without an importer are still counted line by line, under one reason.
      return skip(SkipReason::KindNotImported);
  }
  // Reached only through a break, after the builder took the line.
  ++counts.imported;
}

}  // namespace kv::clamav
