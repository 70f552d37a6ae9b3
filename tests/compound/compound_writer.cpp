/*
 * Builds compound-file images in memory for the tests and records where each part landed.
 * WriteCompoundFile numbers sectors from zero after the header: FAT sectors first, then the
 * directory, then one block per stream. It then writes the FAT, the header and the directory
 * entries from those numbers. WriteWordDocument assembles a WordDocument stream from the FIB, body
 * text, XOR-keyed macro texts and the table from BuildCommandTable, and hands it to
 * WriteCompoundFile with filler streams. The little-endian helpers write through at(), so a
 * position past the end of the vector throws std::out_of_range rather than growing it.
 */
#include "tests/compound/compound_writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kv::test {

namespace {

// Four bytes per FAT entry gives 128 entries per 512-byte sector.
constexpr std::size_t kEntriesPerFatSector = kSector / 4;
// Four entries fit in each directory sector.
constexpr std::size_t kDirectoryEntry = 128;
// Marks an absent sibling or child in a directory entry; it has the same value as kFreeSector.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Rounds up: 1 or 512 bytes need one sector and 513 need two. Zero needs none, and callers raise
// that to one.
std::size_t SectorsFor(std::size_t bytes) { return (bytes + kSector - 1) / kSector; }

// Each ASCII character becomes the low byte of a UTF-16LE unit; the high bytes and the terminator
// stay zero from the zero-filled image. The length at +64 counts bytes including the terminator,
// so "WordDocument" gives 2 × 13 = 26.
void PutName(std::vector<std::uint8_t>& bytes, std::size_t entry, const std::string& name) {
  const std::size_t length = std::min<std::size_t>(name.size(), 31);
  for (std::size_t i = 0; i < length; ++i) bytes[entry + 2 * i] = static_cast<std::uint8_t>(name[i]);
  PutLe16(bytes, entry + 64, static_cast<std::uint16_t>(2 * (length + 1)));
}

// The left sibling is always none. Callers pass type 5 for the root and 2 for a stream, and chain
// the streams as right siblings below the root's child.
void PutDirectoryEntry(std::vector<std::uint8_t>& bytes, std::size_t entry, const std::string& name,
                       std::uint8_t type, std::uint32_t child, std::uint32_t right, std::uint32_t start,
                       std::uint32_t size) {
  PutName(bytes, entry, name);
  bytes[entry + 66] = type;
  bytes[entry + 67] = 1;  // black
  PutLe32(bytes, entry + 68, kNoStream);
  PutLe32(bytes, entry + 72, right);
  PutLe32(bytes, entry + 76, child);
  PutLe32(bytes, entry + 116, start);
  PutLe32(bytes, entry + 120, size);
}

// Offset 44 holds the FAT sector count and 48 the first directory sector. Offsets 60 and 68 start
// the mini FAT and DIFAT chains, both left empty.
void PutHeader(std::vector<std::uint8_t>& bytes, const std::vector<std::uint32_t>& fatSectors,
               std::uint32_t directorySector) {
  const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(std::begin(signature), std::end(signature), bytes.begin());
  PutLe16(bytes, 24, 0x003E);  // minor version
  PutLe16(bytes, 26, 0x0003);  // major version: 512-byte sectors
  PutLe16(bytes, 28, 0xFFFE);  // byte order
  PutLe16(bytes, 30, 9);       // sector shift
  PutLe16(bytes, 32, 6);       // mini sector shift
  PutLe32(bytes, 44, static_cast<std::uint32_t>(fatSectors.size()));
  PutLe32(bytes, 48, directorySector);
  PutLe32(bytes, 56, 4096);  // mini stream cut-off
  PutLe32(bytes, 60, kEndOfChain);
  PutLe32(bytes, 68, kEndOfChain);
  // The header's own list has room for 109 FAT sector numbers; slots past the given ones hold the
  // free marker.
  for (std::size_t k = 0; k < 109; ++k) {
    PutLe32(bytes, 76 + 4 * k, k < fatSectors.size() ? fatSectors[k] : kFreeSector);
  }
}

// Mixes the name's characters with the index, wrapping at 256, so filler streams differ. The name
// must not be empty, since its size is the divisor.
std::vector<std::uint8_t> FillerData(const std::string& name, std::size_t length) {
  std::vector<std::uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(name[i % name.size()] + i);
  return data;
}

}  // namespace

void PutLe16(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint16_t value) {
  bytes.at(pos) = static_cast<std::uint8_t>(value);
  bytes.at(pos + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Low half first: 0x11223344 lands as 44 33 22 11.
void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t pos, std::uint32_t value) {
  PutLe16(bytes, pos, static_cast<std::uint16_t>(value));
  PutLe16(bytes, pos + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t GetLe32(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
  return static_cast<std::uint32_t>(bytes.at(pos)) | static_cast<std::uint32_t>(bytes.at(pos + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(pos + 2)) << 16 | static_cast<std::uint32_t>(bytes.at(pos + 3)) << 24;
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The directory is allocated as one ascending block, so entry n lies n × 128 bytes past its first
// sector, even when that falls in a later directory sector.
std::size_t CompoundImage::DirectoryEntryOffset(std::size_t entry) const {
  return SectorOffset(DirectorySector) + entry * kDirectoryEntry;
}

// For example, sector 130 is entry 2 of FatSectors[1], 8 bytes into that sector; at() throws for a
// sector beyond the FAT.
std::size_t CompoundImage::FatEntryOffset(std::uint32_t sector) const {
  return SectorOffset(FatSectors.at(sector / kEntriesPerFatSector)) + 4 * (sector % kEntriesPerFatSector);
}

CompoundImage WriteCompoundFile(const std::vector<CompoundStream>& streams) {
  // The root takes one more entry than there are streams, so three streams fill exactly one
  // 512-byte sector.
  const std::size_t directorySectors = SectorsFor((streams.size() + 1) * kDirectoryEntry);
  std::size_t dataSectors = directorySectors;
  // Every stream gets at least one sector, even an empty one, so its entry has a start sector.
  for (const auto& stream : streams) dataSectors += std::max<std::size_t>(1, SectorsFor(stream.Data.size()));
  // The FAT must also cover its own sectors. With 200 other sectors, one FAT sector gives 128
  // entries for 201 sectors, so two are needed: 256 entries for 202.
  std::size_t fatSectors = 1;
  while (fatSectors * kEntriesPerFatSector < fatSectors + dataSectors) ++fatSectors;

  CompoundImage image;
  std::vector<std::uint32_t> fat(fatSectors * kEntriesPerFatSector, kFreeSector);
  std::uint32_t next = 0;
  // FAT sectors take the numbers 0 to n − 1 and are marked as FAT in their own table.
  for (std::size_t k = 0; k < fatSectors; ++k) {
    image.FatSectors.push_back(next);
    fat[next++] = kFatSectorMark;
  }
  // Takes the next count numbers as one block and links them in the FAT; a reversed chain walks
  // the block from its top. For example, count 3 at next 5 gives the chain 7, 6, 5, with 5 at end
  // of chain.
  auto allocateChain = [&](std::size_t count, bool reverse) {
    std::vector<std::uint32_t> chain(count);
    for (std::size_t i = 0; i < count; ++i) chain[i] = next + static_cast<std::uint32_t>(i);
    if (reverse) std::reverse(chain.begin(), chain.end());
    for (std::size_t i = 0; i < count; ++i) fat[chain[i]] = i + 1 < count ? chain[i + 1] : kEndOfChain;
    next += static_cast<std::uint32_t>(count);
    return chain;
  };
  const auto directoryChain = allocateChain(directorySectors, false);
  image.DirectorySector = directoryChain.front();
  for (const auto& stream : streams) {
    image.StreamChains.push_back(allocateChain(std::max<std::size_t>(1, SectorsFor(stream.Data.size())),
                                               stream.ReverseSectors));
  }

  // One header sector plus every numbered sector, zero-filled.
  image.Bytes.assign(kSector * (1 + next), 0);
  PutHeader(image.Bytes, image.FatSectors, image.DirectorySector);
  // Writes the whole FAT, including the free entries that pad its last sector.
  for (std::size_t i = 0; i < fat.size(); ++i) {
    PutLe32(image.Bytes, CompoundImage::SectorOffset(image.FatSectors[i / kEntriesPerFatSector]) +
                             4 * (i % kEntriesPerFatSector), fat[i]);
  }
  // The root owns no sectors; its child is entry 1 whenever there are streams.
  PutDirectoryEntry(image.Bytes, image.DirectoryEntryOffset(0), "Root Entry", 5,
                    streams.empty() ? kNoStream : 1, kNoStream, kEndOfChain, 0);
  for (std::size_t s = 0; s < streams.size(); ++s) {
    const auto& stream = streams[s];
    const auto& chain = image.StreamChains[s];
    const std::uint32_t right = s + 1 < streams.size() ? static_cast<std::uint32_t>(s + 2) : kNoStream;
    PutDirectoryEntry(image.Bytes, image.DirectoryEntryOffset(s + 1), stream.Name, 2, kNoStream, right,
                      chain.front(), static_cast<std::uint32_t>(stream.Data.size()));
    // Data byte i goes to chain position i / 512, so a reversed chain puts the first bytes in the
    // highest sector.
    for (std::size_t i = 0; i < stream.Data.size(); ++i) {
      image.Bytes[CompoundImage::SectorOffset(chain[i / kSector]) + i % kSector] = stream.Data[i];
    }
  }
  return image;
}

// For example, stream offset 1000 is byte 488 of the chain's second sector; at() throws past the
// chain.
std::size_t WordDocumentImage::StreamByteOffset(std::uint32_t offset) const {
  return SectorOffset(WordChain().at(offset / kSector)) + offset % kSector;
}

// With no macros the table is the two bytes FF 40. Otherwise it is FF, an optional extra section,
// 01 with the count, a 24-byte descriptor per macro, the first list under 0x10, the name list
// under 0x11, and a closing 40.
std::vector<std::uint8_t> BuildCommandTable(const std::vector<TestMacro>& macros,
                                            const std::vector<std::uint32_t>& textOffsets,
                                            const std::vector<std::uint16_t>& nameIds,
                                            bool descriptorsFirst) {
  if (macros.empty()) return {0xFF, 0x40};
  std::vector<std::uint8_t> table = {0xFF};
  auto put16 = [&](std::uint16_t v) {
    table.push_back(static_cast<std::uint8_t>(v));
    table.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v));
    put16(static_cast<std::uint16_t>(v >> 16));
  };
  auto putText = [&](const std::string& text) {
    table.push_back(static_cast<std::uint8_t>(text.size()));
    table.insert(table.end(), text.begin(), text.end());
  };
  if (!descriptorsFirst) table.insert(table.end(), {0x05, 0x00, 0x00});  // an empty section first

  table.push_back(0x01);
  put16(static_cast<std::uint16_t>(macros.size()));
  // Each descriptor is 55, the key, the name id and two FFFF words, then four 32-bit fields: the
  // text length at +12 and the text offset at +20.
  for (std::size_t i = 0; i < macros.size(); ++i) {
    table.push_back(0x55);
    table.push_back(macros[i].Key);
    put16(nameIds[i]);
    put16(0xFFFF);  // no menu name
    put16(0xFFFF);
    put32(0);
    put32(static_cast<std::uint32_t>(macros[i].Text.size()));
    put32(0);
    put32(textOffsets[i]);
  }

  // First list: the entry of the last macro opens with the list's length word.
  table.push_back(0x10);
  // The length word is written as zero and patched once the list is complete.
  const std::size_t lengthWord = table.size();
  put16(0);
  // k counts down from macros.size() − 1, so the lists run in reverse order. Only the first entry
  // written, the last macro's, has no name id.
  for (std::size_t k = macros.size(); k-- > 0;) {
    const auto& m = macros[k];
    if (k + 1 < macros.size()) put16(nameIds[k]);
    putText(m.Description.empty() ? "Macro " + m.Name : m.Description);
  }
  // The word counts the bytes after itself: one macro X without a description gives a length byte
  // plus "Macro X", 8 bytes.
  PutLe16(table, lengthWord, static_cast<std::uint16_t>(table.size() - lengthWord - 2));

  table.push_back(0x11);
  // Each entry is the name id, the length-prefixed name and a zero byte, last macro first.
  for (std::size_t k = macros.size(); k-- > 0;) {
    put16(nameIds[k]);
    putText(macros[k].Name);
    table.push_back(0x00);
  }
  table.push_back(0x40);
  return table;
}

WordDocumentImage WriteWordDocument(const WordDocumentOptions& options) {
  // The FIB fills the first 512 bytes, zero except the magic at 0 and the table's offset and
  // length at 280 and 284.
  constexpr std::size_t kFibLength = 512;
  const auto& macros = options.Macros;

  std::vector<std::uint8_t> stream(kFibLength, 0);
  PutLe16(stream, 0, options.FibMagic);
  const std::string prose = "Karvelon test document. ";
  for (std::size_t i = 0; i < options.BodyLength; ++i) stream.push_back(static_cast<std::uint8_t>(prose[i % prose.size()]));

  WordDocumentImage image;
  // Texts follow the body back to back; name ids step by 7 from 0x0101, so macro 2 gets 0x010F.
  for (std::size_t i = 0; i < macros.size(); ++i) {
    image.TextOffsets.push_back(static_cast<std::uint32_t>(stream.size()));
    image.NameIds.push_back(static_cast<std::uint16_t>(0x0101 + 7 * i));
    for (char c : macros[i].Text) stream.push_back(static_cast<std::uint8_t>(c) ^ macros[i].Key);
  }
  const auto table = BuildCommandTable(macros, image.TextOffsets, image.NameIds, options.DescriptorsFirst);
  image.TableOffset = static_cast<std::uint32_t>(stream.size());
  image.TableLength = static_cast<std::uint32_t>(table.size());
  stream.insert(stream.end(), table.begin(), table.end());
  // The FIB is patched only after the table is placed, because its offset depends on the total
  // length of the texts.
  PutLe32(stream, 280, image.TableOffset);
  PutLe32(stream, 284, image.TableLength);

  static const char* const kOtherStreams[] = {"\x01" "CompObj", "\x05" "SummaryInformation",
                                              "\x05" "DocumentSummaryInformation", "ObjectPool"};
  std::vector<CompoundStream> streams;
  // Filler streams cycle through four names at 200, 300, 400 … bytes, which places WordDocument at
  // directory entry StreamsBeforeWord + 1.
  for (std::size_t i = 0; i < options.StreamsBeforeWord; ++i) {
    const std::string name = kOtherStreams[i % std::size(kOtherStreams)];
    streams.push_back({name, FillerData(name, 200 + 100 * i)});
  }
  streams.push_back({"WordDocument", std::move(stream), options.ReverseSectors});
  streams.push_back({"\x05" "SummaryInformation", FillerData("summary", 300)});

  // Assigns only the CompoundImage part, so the offsets and ids set above are kept.
  static_cast<CompoundImage&>(image) = WriteCompoundFile(streams);
  // Stream i has chain i, so the number of streams before WordDocument indexes its chain.
  image.WordStream = options.StreamsBeforeWord;
  return image;
}

}  // namespace kv::test
