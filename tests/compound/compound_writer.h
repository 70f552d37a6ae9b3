#pragma once
// Test fixtures: a writer of OLE2 compound files and of Word 6/7-like
// documents inside them (a WordDocument stream with its file information
// block, macro texts, plain or XOR-encrypted, and the command table that
// describes them). The images come with the positions of their parts, so a
// test can damage a well-formed file on purpose: loop a FAT chain, point a
// sector past the end, cut the file short, spoil a directory entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

inline constexpr std::size_t kSector = 512;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFatSectorMark = 0xFFFFFFFD;

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t value);
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint32_t value);
std::uint32_t GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t pos);
// The fuzz seed writers, built without the tests' shared file helpers, write
// their documents with this; the tests use tests/support/files.
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct CompoundStream {
  std::string Name;  // ASCII; stored as UTF-16LE
  std::vector<std::uint8_t> Data;
  bool ReverseSectors = false;  // the chain runs backwards through the file
};

struct CompoundImage {
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint32_t> FatSectors;
  std::uint32_t DirectorySector = 0;
  std::vector<std::vector<std::uint32_t>> StreamChains;  // per stream, its sectors in order

  static std::size_t SectorOffset(std::uint32_t sector) { return (sector + std::size_t{1}) * kSector; }
  std::size_t DirectoryEntryOffset(std::size_t entry) const;
  // File offset of the FAT entry that holds the successor of `sector`.
  std::size_t FatEntryOffset(std::uint32_t sector) const;
  void SetNextSector(std::uint32_t sector, std::uint32_t next) { PutLe32(Bytes, FatEntryOffset(sector), next); }
};

// Header, FAT sectors, directory sectors, then the streams one after the
// other. Directory entry 0 is the root; stream i is entry i + 1.
CompoundImage WriteCompoundFile(const std::vector<CompoundStream>& streams);

struct TestMacro {
  std::string Name;         // its entry in the macro name list
  std::string Text;         // plain text; stored XOR-ed with Key
  std::uint8_t Key = 0;     // 0: stored plain
  std::string Description;  // its entry in the first name list
};

struct WordDocumentOptions {
  std::vector<TestMacro> Macros;
  std::uint16_t FibMagic = 0xA5DC;
  std::size_t StreamsBeforeWord = 0;  // WordDocument is directory entry StreamsBeforeWord + 1
  bool DescriptorsFirst = true;       // false: another section precedes the descriptors
  bool ReverseSectors = false;
  std::size_t BodyLength = 600;       // document text between the FIB and the macro texts
};

struct WordDocumentImage : CompoundImage {
  std::size_t WordStream = 0;  // index into StreamChains
  std::uint32_t TableOffset = 0;
  std::uint32_t TableLength = 0;
  std::vector<std::uint32_t> TextOffsets;  // per macro, in the stream
  std::vector<std::uint16_t> NameIds;      // per macro

  const std::vector<std::uint32_t>& WordChain() const { return StreamChains[WordStream]; }
  // File offset of a byte of the WordDocument stream.
  std::size_t StreamByteOffset(std::uint32_t offset) const;
  std::size_t FibOffset() const { return StreamByteOffset(0); }
};

// Descriptors in macro order; both name lists hold the macros in reverse
// order, so that finding a name means walking the lists.
std::vector<std::uint8_t> BuildCommandTable(const std::vector<TestMacro>& macros,
                                            const std::vector<std::uint32_t>& textOffsets,
                                            const std::vector<std::uint16_t>& nameIds,
                                            bool descriptorsFirst);

WordDocumentImage WriteWordDocument(const WordDocumentOptions& options);

}  // namespace kv::test
