#pragma once
// The imported set as the scanner reads it: one file mapped into memory and
// read in place, never parsed as a whole, so that loading it takes the same
// short time whatever its size. Loading checks the header and that every
// section lies inside the file; every lookup checks its own offsets, so a
// damaged file gives wrong answers at worst, never a read outside the map.
//
// The mapped file stays valid while the ImportedSet lives, even if an import
// replaces the file meanwhile (the new one is renamed over it). Lookups are
// const and safe from several threads at once.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "imported/body/body_signature.h"
#include "imported/digest/digest_type.h"
#include "imported/set/imported_set_builder.h"

namespace kv {

// How many signatures of each kind the set holds (after IgnoreName).
struct ImportedSetCounts {
  std::uint64_t fileHashes = 0;
  std::uint64_t sectionHashes = 0;
  std::uint64_t allowedHashes = 0;
  std::uint64_t bodies = 0;
  std::uint64_t Total() const { return fileHashes + sectionHashes + bodies; }
};

// The windows a body match reads. A window's bytes start at its Offset in
// the file; an empty span: the file has no such window (no entry point).
struct BodyWindows {
  std::uint64_t fileSize = 0;
  bool portableExecutable = false;
  std::span<const std::uint8_t> head;  // from offset 0
  std::span<const std::uint8_t> entry;
  std::uint64_t entryWindowOffset = 0;  // file offset of entry[0]
  std::uint64_t entryPoint = 0;         // file offset of the entry point
  std::span<const std::uint8_t> tail;
  std::uint64_t tailWindowOffset = 0;   // file offset of tail[0]
};

class ImportedSet {
 public:
  ImportedSet() = default;
  ~ImportedSet();
  ImportedSet(const ImportedSet&) = delete;
  ImportedSet& operator=(const ImportedSet&) = delete;

  // Maps `path`. An error (std::errc values, or a message in `problem`) for a
  // missing file, a file of another format or version, or a section outside
  // the file; the set is then empty.
  static std::unique_ptr<ImportedSet> Load(const std::string& path, std::error_code& error, std::string& problem);

  const ImportedSetCounts& Counts() const { return counts_; }
  const ImportedSetSource& Source() const { return source_; }

  // The hash types the set holds for whole files of `size` (its own and the
  // any-size ones): only those are worth computing.
  DigestTypes FileDigestTypes(std::uint64_t size) const;
  // The name of a whole-file hash of `size`, or empty.
  std::string_view FindFileHash(DigestType type, std::uint64_t size, std::span<const std::uint8_t> digest) const;
  DigestTypes AllowedDigestTypes(std::uint64_t size) const;
  bool IsAllowed(DigestType type, std::uint64_t size, std::span<const std::uint8_t> digest) const;
  // The same for PE sections (by the section's raw size).
  bool HasSectionHashes() const;
  DigestTypes SectionDigestTypes(std::uint64_t sectionSize) const;
  std::string_view FindSectionHash(DigestType type, std::uint64_t sectionSize,
                                   std::span<const std::uint8_t> digest) const;

  // Which anchors any body signature uses (bit 1 << BodyAnchor).
  std::uint8_t BodyAnchors() const;
  // The name of the first body signature that matches, or empty.
  std::string_view MatchBodies(const BodyWindows& windows) const;

 private:
  struct Mapping;
  std::unique_ptr<Mapping> mapping_;
  ImportedSetCounts counts_;
  ImportedSetSource source_;
};

}  // namespace kv
