/*
 * Maps a file name to one fixed table entry giving its kind number, extension and import role.
 * KindOfFile keeps only the text after the last '/' and compares what follows the last dot with
 * each extension, exactly and case-sensitively. Each entry's number equals its position in the
 * table, so the number can index per-kind data such as ImportCounts' counters.
 */
#include "tools/kvsig/clamav/database_kind.h"

#include <array>

namespace kv::clamav {
namespace {

// Numbers run 0 to 32 with no gaps, in table order; a new kind needs the next free number at its
// place in this order, or every per-kind vector sized by AllKinds().size() and indexed by number
// goes out of step.
constexpr std::array kKinds = {
    DatabaseKind{0, "hdb", KindRole::FileHashes},     DatabaseKind{1, "hsb", KindRole::FileHashes},
    DatabaseKind{2, "mdb", KindRole::SectionHashes},  DatabaseKind{3, "msb", KindRole::SectionHashes},
    DatabaseKind{4, "fp", KindRole::AllowedHashes},   DatabaseKind{5, "sfp", KindRole::AllowedHashes},
    DatabaseKind{6, "ign2", KindRole::IgnoredNames},  DatabaseKind{7, "ndb", KindRole::Bodies},
    // Potentially unwanted applications: ClamAV loads them only on request.
    DatabaseKind{8, "hdu", KindRole::NotImported},    DatabaseKind{9, "hsu", KindRole::NotImported},
    DatabaseKind{10, "mdu", KindRole::NotImported},   DatabaseKind{11, "msu", KindRole::NotImported},
    DatabaseKind{12, "ndu", KindRole::NotImported},   DatabaseKind{13, "ldu", KindRole::NotImported},
    DatabaseKind{14, "ldb", KindRole::NotImported},   DatabaseKind{15, "cdb", KindRole::NotImported},
    DatabaseKind{16, "cbc", KindRole::NotImported},   DatabaseKind{17, "idb", KindRole::NotImported},
    DatabaseKind{18, "imp", KindRole::NotImported},   DatabaseKind{19, "yar", KindRole::NotImported},
    DatabaseKind{20, "yara", KindRole::NotImported},  DatabaseKind{21, "pdb", KindRole::NotImported},
    DatabaseKind{22, "gdb", KindRole::NotImported},   DatabaseKind{23, "wdb", KindRole::NotImported},
    DatabaseKind{24, "crb", KindRole::NotImported},   DatabaseKind{25, "cat", KindRole::NotImported},
    DatabaseKind{26, "ftm", KindRole::NotImported},   DatabaseKind{27, "cfg", KindRole::NotImported},
    DatabaseKind{28, "ign", KindRole::NotImported},   DatabaseKind{29, "pwdb", KindRole::NotImported},
    DatabaseKind{30, "info", KindRole::Info},         DatabaseKind{31, "cvd", KindRole::Container},
    DatabaseKind{32, "cld", KindRole::Container},
};

}  // namespace

std::span<const DatabaseKind> AllKinds() { return kKinds; }

// Example: "/var/lib/clamav/daily.cld" becomes "daily.cld", extension "cld", number 32; "a.tar.gz"
// gives "gz" and nothing; "MAIN.HDB" gives nothing because case counts.
std::optional<DatabaseKind> KindOfFile(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  const std::size_t dot = fileName.rfind('.');
  // A dot at position 0 means a name like ".hdb" with no stem, which is not taken as a kind.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = fileName.substr(dot + 1);
  for (const DatabaseKind& kind : kKinds) {
    if (kind.extension == extension) return kind;
  }
  return std::nullopt;
}

}  // namespace kv::clamav
