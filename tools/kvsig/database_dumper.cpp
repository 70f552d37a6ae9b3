/*
 * Turns a compiled database folder back into source-like text. DumpDatabase reads the five files,
 * LoadImage undoes the Matrix.DLL transform, LoadIndex collects every Virus.seq record with its
 * list number, and ProgramLine decodes each signature into an "entry" or "program" line; macro
 * signatures from the tbl02 tree follow as "macro" lines. Format problems arrive as Refusal and
 * leave DumpDatabase as runtime_error prefixed with the folder.
 */
#include "tools/kvsig/signature_compiler.h"

#include "tools/kvsig/body_decoder.h"
#include "tools/kvsig/database_format.h"
#include "tools/kvsig/macro_tree_reader.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/signature_image.h"
#include "tools/kvsig/source_parser.h"

#include <algorithm>

#include "platform/files/whole_file.h"

namespace kv::sig {
namespace {

using namespace format;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadWhole(const fs::path& folder, const char* name) {
  const FileContents file = ReadWholeFile((folder / name).string());
  if (file.Error) throw std::runtime_error("cannot open " + (folder / name).string() + ": " + file.Error.message());
  return Bytes(file.Bytes.begin(), file.Bytes.end());
}

// A 16-bit little-endian number, the width of every stored offset and size: bytes 0x34 0x12 give
// 0x1234.
unsigned Word(const Bytes& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

struct Record {
  std::size_t list;
  std::size_t offset;
  std::uint8_t classMask;
};

// The image as the loader holds it: image-size bytes, the header zeroed,
// the transform undone.
Bytes LoadImage(const Bytes& matrix) {
  if (matrix.size() < kImageHeaderSize) throw Refusal("Matrix.DLL: shorter than its header");
  // The image size is the word at offset 4; the index size at offset 6 is read by DumpDatabase.
  const std::size_t size = Word(matrix, 4);
  if (size < kImageHeaderSize) throw Refusal("Matrix.DLL: image size below 8");
  if (matrix.size() < size) throw Refusal("Matrix.DLL: shorter than its image size");
  // Bytes of Matrix.DLL past the image size are left out.
  Bytes image(matrix.begin(), matrix.begin() + static_cast<std::ptrdiff_t>(size));
  RestoreImage(image);
  std::fill(image.begin(), image.begin() + kImageHeaderSize, 0);
  return image;
}

std::vector<Record> LoadIndex(const Bytes& sequence, std::size_t indexSize) {
  if (indexSize < kIndexHeaderSize) throw Refusal("Virus.seq: index size below 1028");
  if (sequence.size() < indexSize) throw Refusal("Virus.seq: shorter than the index size");
  std::vector<Record> records;
  for (std::size_t list = 0; list < kIndexEntries; ++list) {
    // Entry list sits at list * 4: its first word is where that list's records start, the second
    // how many there are.
    const std::size_t start = Word(sequence, list * kIndexEntrySize);
    const std::size_t count = Word(sequence, list * kIndexEntrySize + 2);
    // Keeps the last byte of every record, at start + i * 3 + 2, inside the index and so inside
    // sequence.
    if (start + count * kIndexRecordSize > indexSize) {
      throw Refusal("Virus.seq: list " + std::to_string(list) + " runs past the index");
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = start + i * kIndexRecordSize;
      // Each record yields one line, so a signature listed under several bytes is dumped once per
      // list; the stable sort below keeps those copies in list order.
      records.push_back({list, Word(sequence, at), sequence[at + 2]});
    }
  }
  // The compiler lays signatures out in source order.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.offset < b.offset; });
  return records;
}

std::string ProgramLine(const Bytes& image, const Record& record) {
  const std::string where = "Virus.seq: list " + std::to_string(record.list) + ": ";
  // Only the exe, file and sector bits count; any other bits are ignored and dropped from the
  // output.
  if ((record.classMask & (kClassExe | kClassFile | kClassSector)) == 0) {
    throw Refusal(where + "class mask " + std::to_string(record.classMask) + " names no class");
  }
  if (record.offset < kImageHeaderSize || record.offset >= image.size()) {
    throw Refusal(where + "signature offset " + std::to_string(record.offset) + " outside the image");
  }
  DecodedSignature decoded = DecodeSignature(image, record.offset);
  const bool entry = record.list == kEntryPointList;
  // List b holds signatures tried where the input byte is b, so each must open with a literal
  // whose first byte is b, as list 77 with a signature starting with byte 77; the start-of-window
  // list 256 has no such byte.
  if (!entry && (decoded.body.front().kind != TokenKind::Literal ||
                 decoded.body.front().bytes[0] != record.list)) {
    throw Refusal(where + "signature at offset " + std::to_string(record.offset) +
                  " does not start with its index byte");
  }
  // One line per record, ending in a line break; the class text is built from the masked bits
  // only.
  return std::string(entry ? "entry " : "program ") +
         FormatClasses(record.classMask & (kClassExe | kClassFile | kClassSector)) + " " +
         decoded.name + " = " + FormatBody(decoded.body) + "\n";
}

}  // namespace

std::string DumpDatabase(const std::filesystem::path& folder) {
  // The files are read before the try, so a missing one fails with ReadWhole's own message, which
  // already names the path.
  const Bytes matrix = ReadWhole(folder, kMatrixFile);
  const Bytes sequence = ReadWhole(folder, kSequenceFile);
  const Bytes directory = ReadWhole(folder, kTreeDirectoryFile);
  const Bytes tree = ReadWhole(folder, kTreeFile);
  const Bytes names = ReadWhole(folder, kNamesFile);

  try {
    const Bytes image = LoadImage(matrix);
    std::string text;
    // LoadImage runs first and refuses a matrix shorter than its header, so the index-size word at
    // offset 6 exists here.
    for (const Record& record : LoadIndex(sequence, Word(matrix, 6))) {
      text += ProgramLine(image, record);
    }
    for (const MacroSignatureText& macro : ReadMacroTree(directory, tree, names)) {
      text += "macro " + macro.name + " = " + FormatHexBytes(macro.bytes) + "\n";
    }
    return text;
  } catch (const Refusal& refusal) {
    throw std::runtime_error(folder.string() + ": " + refusal.what());
  }
}

}  // namespace kv::sig
