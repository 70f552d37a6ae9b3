#pragma once
// Which signatures a scan uses and where they come from, as kvscan --version,
// the About box and the virus list page tell it: the shipped database of the
// program folder, and the imported set when one is found (its counts by
// kind, its file, the time of the import and what it was imported from), or
// where it was looked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/imported/imported_signatures.h"

namespace kv {

struct SignatureDescription {
  std::string programFolder;                   // ends with "/"
  std::optional<std::uint64_t> shippedCount;   // names in virus.lst; none when it cannot be read
  std::vector<std::string> placesLookedAt;     // the imported-set files looked for, in order
  LoadedImportedSet imported;
};

// Looks at the program folder's database and the imported-set places now.
SignatureDescription DescribeSignatures(const std::string& programFolder);
// The same with places of the caller's choice (tests).
SignatureDescription DescribeSignatures(const std::string& programFolder, const std::vector<std::string>& places);

// The description in English, one line each, without line ends, e.g.
//   Shipped signatures: 4 (/opt/karvelon/)
//   Imported signatures: 6612345 (/var/lib/karvelon/imported.kvi, imported 2026-12-18 01:00:00 UTC)
//     file hashes: 6500000, section hashes: 100000, body signatures: 12345, allowed hashes: 300
//     from /var/lib/clamav/main.cvd (version 62)
// or "Imported signatures: none (looked for A, B)".
std::vector<std::string> SignatureDescriptionLines(const SignatureDescription& description);

// A number with thousands separated by ",": 6,612,345.
std::string GroupedNumber(std::uint64_t number);
// Seconds since the epoch as "2026-12-18 01:00:00 UTC".
std::string UtcTimeText(std::int64_t seconds);

}  // namespace kv
