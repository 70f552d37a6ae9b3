/*
 * Compiles signature sources into the database files. CompileSignatures parses every source in
 * order. BuildProgramSignatures then lays the program and entry signatures into the Matrix.DLL
 * image and the Virus.seq index, BuildMacroTree writes the three tree files from the macro
 * signatures, and VirusList collects the names. Each index record points at a signature's offset
 * in the image. The image gets its final sizes patched into the header just before it is
 * scrambled.
 */
#include "tools/kvsig/signature_compiler.h"

#include "tools/kvsig/body_encoder.h"
#include "tools/kvsig/database_format.h"
#include "tools/kvsig/macro_tree.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/signature_image.h"
#include "tools/kvsig/source_parser.h"
#include "tools/kvsig/virus_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

namespace kv::sig {

// what() carries the joined "file:line: reason" text, and the three parts stay available one by
// one.
CompileError::CompileError(const std::string& fileName, int line, const std::string& reason)
    : std::runtime_error(fileName + ":" + std::to_string(line) + ": " + reason),
      fileName_(fileName),
      line_(line),
      reason_(reason) {}

namespace {

using namespace format;
using Bytes = std::vector<std::uint8_t>;

// One signature's place in its index list: its offset in the image and its class bits.
struct IndexRecord {
  std::size_t offset;
  std::uint8_t classMask;
};

CompileError At(const SourceSignature& s, const std::string& reason) {
  return CompileError(s.fileName, s.line, reason);
}

// Signatures with the same encoding in the same list whose classes overlap:
// only the first could ever be reported.
class DuplicateCheck {
 public:
  void Add(const SourceSignature& s, std::size_t list, const Bytes& encoded) {
    // Keyed by list and encoded bytes, so equal encodings in different lists, or with disjoint
    // classes such as exe and sector, are all kept.
    auto& earlier = seen_[{list, encoded}];
    for (const SourceSignature* other : earlier) {
      if (other->classMask & s.classMask) {
        throw At(s, "same signature as " + other->fileName + ":" + std::to_string(other->line));
      }
    }
    earlier.push_back(&s);
  }

 private:
  std::map<std::pair<std::size_t, Bytes>, std::vector<const SourceSignature*>> seen_;
};

struct MatrixAndIndex {
  Bytes matrix, sequence;
};

MatrixAndIndex BuildProgramSignatures(const std::vector<SourceSignature>& signatures) {
  // The header starts zeroed; its size fields are filled in at the end.
  Bytes image(kImageHeaderSize, 0);
  std::array<std::vector<IndexRecord>, kIndexEntries> lists;
  std::size_t records = 0;
  DuplicateCheck duplicates;

  for (const SourceSignature& s : signatures) {
    if (s.kind == SignatureKind::Macro) continue;
    // The parser refuses an empty body, so front() exists; for a program, its first literal byte
    // picks the index list.
    if (s.kind == SignatureKind::Program && s.body.front().kind != TokenKind::Literal) {
      throw At(s, "a program signature must start with hex bytes (its index byte)");
    }
    Bytes encoded;
    try {
      encoded = EncodeBody(s.body);
    } catch (const Refusal& refusal) {
      throw At(s, refusal.what());
    }
    // All entry signatures share kEntryPointList; a program goes to the list named by its first
    // byte, so a body starting 4D5A lands in list 0x4D.
    std::size_t list = s.kind == SignatureKind::Entry ? kEntryPointList : s.body.front().bytes[0];
    duplicates.Add(s, list, encoded);

    // Each record is the encoded body, one unused byte, the name length and the scrambled name.
    const std::size_t offset = image.size();
    image.insert(image.end(), encoded.begin(), encoded.end());
    image.push_back(0);  // not read
    image.push_back(static_cast<std::uint8_t>(s.name.size()));
    Bytes name = ScrambleName(s.name);
    image.insert(image.end(), name.begin(), name.end());
    // Checked after each append, so the signature refused is the first one that makes the image
    // too long.
    if (image.size() > kMaxOffset) throw At(s, "Matrix.DLL would pass 65535 bytes");

    ++records;
    // The index size is header plus one record per signature, counted before any record is
    // written.
    if (kIndexHeaderSize + records * kIndexRecordSize > kMaxOffset) {
      throw At(s, "Virus.seq would pass 65535 bytes");
    }
    lists[list].push_back({offset, s.classMask});
  }

  MatrixAndIndex files;
  files.sequence.resize(kIndexHeaderSize);
  for (std::size_t entry = 0; entry < kIndexEntries; ++entry) {
    const auto& list = lists[entry];
    // An empty list gets start 0 and count 0; any other list points at where its records begin in
    // the sequence.
    std::size_t start = list.empty() ? 0 : files.sequence.size();
    PutWord(files.sequence, entry * kIndexEntrySize, start);
    PutWord(files.sequence, entry * kIndexEntrySize + 2, list.size());
    for (const IndexRecord& record : list) {
      AppendWord(files.sequence, record.offset);
      files.sequence.push_back(record.classMask);
    }
  }

  // Offsets 4 and 6 receive the final image and index sizes; both were already kept within 65535.
  PutWord(image, 4, image.size());
  PutWord(image, 6, files.sequence.size());
  ScrambleImage(image);
  files.matrix = std::move(image);
  return files;
}

// Every name once, sorted without regard to case, one a line (LF).
std::string VirusList(const std::vector<SourceSignature>& signatures) {
  auto lower = [](const std::string& text) {
    std::string result = text;
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
  };
  // Pairs of lower-cased and original names: names that differ only in case are both kept, next to
  // each other, while exact repeats appear once.
  std::set<std::pair<std::string, std::string>> names;
  for (const SourceSignature& s : signatures) names.insert({lower(s.name), s.name});
  std::string list;
  for (const auto& name : names) list += name.second + "\n";
  return list;
}

}  // namespace

// All sources are parsed before anything is encoded, so a parse error in any file stops the
// compile first. Signatures keep source order, which decides that the later of two conflicting
// lines is the one refused.
DatabaseFiles CompileSignatures(const std::vector<SourceText>& sources) {
  std::vector<SourceSignature> signatures;
  for (const SourceText& source : sources) {
    std::vector<SourceSignature> parsed = ParseSource(source);
    std::move(parsed.begin(), parsed.end(), std::back_inserter(signatures));
  }

  DatabaseFiles files;
  MatrixAndIndex program = BuildProgramSignatures(signatures);
  files.matrix = std::move(program.matrix);
  files.sequence = std::move(program.sequence);
  MacroTreeFiles macros = BuildMacroTree(signatures);
  files.treeDirectory = std::move(macros.directory);
  files.tree = std::move(macros.tree);
  files.names = std::move(macros.names);
  files.virusList = VirusList(signatures);
  return files;
}

}  // namespace kv::sig
