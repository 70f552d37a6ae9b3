#pragma once
// The kinds of file a ClamAV database folder or container holds, told by the
// name's extension, and what the import does with each. The kind's number is
// the origin tag the builder counts ignored and duplicate signatures by.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kv::clamav {

enum class KindRole : std::uint8_t {
  FileHashes,     // .hdb .hsb: Hash:Size:Name
  SectionHashes,  // .mdb .msb: Size:Hash:Name
  AllowedHashes,  // .fp .sfp: Hash:Size:Name, never reported
  IgnoredNames,   // .ign2: Name[:md5]
  Bodies,         // .ndb: Name:Target:Offset:Hex
  NotImported,    // read and counted by line, nothing taken
  Info,           // a container's list of members, sizes and hashes
  Container,      // .cvd .cld
};

struct DatabaseKind {
  std::uint16_t number;     // index in AllKinds()
  std::string_view extension;
  KindRole role;
};

std::span<const DatabaseKind> AllKinds();

// The kind of a file named `fileName` (its last path part), or nothing for a
// file the import does not know (COPYING, freshclam.dat, a .tmp).
std::optional<DatabaseKind> KindOfFile(std::string_view fileName);

}  // namespace kv::clamav
