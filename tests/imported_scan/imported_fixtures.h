#pragma once
// What the tests of the scan's imported signatures build their sets from:
// hashes computed here with OpenSSL (not the scanner's own hashing), the PE
// layout of a sample read from its headers, and small ClamAV databases
// written as text, the way a user's /var/lib/clamav holds them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imported/digest/digest_type.h"

namespace kv::test {

using Digest = std::vector<std::uint8_t>;

Digest DigestOf(DigestType type, std::string_view bytes);
std::string HexOf(const Digest& digest);
std::string HexOf(std::string_view bytes);

struct PeSection {
  std::uint64_t rawOffset = 0;
  std::uint64_t rawSize = 0;
};

// The sections and the entry point's file offset of a PE file, read from
// its headers; nothing when `bytes` is no PE file these tests can read.
struct PeLayout {
  std::vector<PeSection> sections;
  std::uint64_t entryPoint = 0;
};
std::optional<PeLayout> ReadPeLayout(std::string_view bytes);

// The Debian package's sample files, or empty when the package is missing.
std::string ClamTestFilesFolder();

// A folder of ClamAV database files, each written when it is set.
struct ClamDatabaseText {
  std::string hdb;  // "md5:size:name" lines
  std::string hsb;  // "sha256:size:name" lines
  std::string mdb;  // "sectionsize:md5:name" lines
  std::string ndb;  // "name:target:offset:hex" lines
  std::string fp;   // "md5:size:name" lines of the allow-list
};
void WriteClamDatabase(const std::string& folder, const ClamDatabaseText& text);

struct ProgramResult {
  int exitCode = -1;  // 127: it could not be started
  std::string out;
  std::string err;
};
// Runs `argv` (the program looked for on the PATH) with stdin from
// /dev/null, its output kept in `scratchFolder` until it has ended.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& scratchFolder);
// Whether `program` is on the PATH.
bool OnPath(const std::string& program);

}  // namespace kv::test
