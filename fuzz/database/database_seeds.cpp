// Writes the seed corpus of database_fuzzer into a folder: the shipped
// signature database, compiled from its source by the signature compiler, and
// a database that uses every kind of signature element, each with windows
// that its signatures find (as a file, a ZIP member or a boot sector would
// show them); then a few damaged databases, and the regression cases of
// faults found in the engine.
//
//   database_fuzzer_seeds SIGNATURE-SOURCE CORPUS-FOLDER

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/database/database_input.h"
#include "tools/kvsig/signature_compiler.h"

namespace {

using kv::fuzz::Bytes;
using kv::fuzz::DatabaseInput;

enum DatabaseFile { kMatrix, kSequence, kTreeDirectory, kTree, kNames };

// Every kind of element the source form can write, and a macro tree that
// branches.
constexpr const char* kEveryElementSource = R"(
program exe+file Skips = 0E1FB8FEFFCD21 *2 3? ?D
entry   exe+file Entry jump = @program E9 {20} B44E
program file     Near the end = 454E44 $<=16
program exe      Header copy = 4D5A90 ^ 4D5A
program file     Decryptor = BE %decryptor 75
program file     Cipher = B9 %cipher
program file     Many = 5858
program sector   Boot = EB3C90
macro Macro ABC = 414243
macro Macro ABD = 414244
macro Auto open = 4155544F4F50454E
)";

constexpr std::string_view kEicar =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// `block` with `bytes` written over it at `at`, grown with zeros when needed.
Bytes Placed(Bytes block, std::size_t at, const Bytes& bytes) {
  if (block.size() < at + bytes.size()) block.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
  return block;
}

void PutWord(Bytes& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

DatabaseInput Compiled(const std::string& fileName, const std::string& source) {
  const kv::sig::DatabaseFiles files = kv::sig::CompileSignatures({{fileName, source}});
  DatabaseInput input;
  input.Files = {files.matrix, files.sequence, files.treeDirectory, files.tree, files.names};
  return input;
}

DatabaseInput WithWindow(DatabaseInput input, Bytes window, std::uint8_t options = 0) {
  input.Window = std::move(window);
  input.Options = options;
  return input;
}

// A DOS executable whose image of `pages` x 512 bytes starts, after a header
// of 4 paragraphs, at its entry point.
Bytes Executable(unsigned pages) {
  Bytes header(64, 0);
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(header, 4, pages);
  PutWord(header, 8, 4);
  return header;
}

std::vector<std::pair<std::string, DatabaseInput>> ShippedSeeds(const DatabaseInput& shipped) {
  const Bytes programMarker = Text("KARVELON-TEST-PROGRAM");
  const std::uint8_t window64 = 2;  // index of 64 in kFileWindowSizes
  // A large executable: the window goes to its entry point, then to its tail.
  Bytes largeExecutable = Placed(Executable(2), 64, programMarker);
  largeExecutable = Placed(largeExecutable, 1000, programMarker);
  largeExecutable.resize(1100, 0x90);

  DatabaseInput noTree = shipped;
  noTree.Files[kTree].reset();
  DatabaseInput noIndex = shipped;
  noIndex.Files[kSequence].reset();
  DatabaseInput shortMatrix = shipped;
  shortMatrix.Files[kMatrix]->resize(20);

  return {
      {"shipped-eicar", WithWindow(shipped, Text(kEicar))},
      {"shipped-program", WithWindow(shipped, Placed(Executable(0), 64, programMarker))},
      {"shipped-macro", WithWindow(shipped, Text("Sub MAIN\r\nREM KARVELON-TEST-MACRO\r\nEnd Sub"))},
      {"shipped-boot", WithWindow(shipped, Placed(Bytes(512, 0), 62, Text("KARVELON-TEST-BOOT")))},
      {"shipped-jump-to-eicar", WithWindow(shipped, Placed(Bytes{0xE9, 0x1D, 0x00}, 0x20, Text(kEicar)))},
      {"shipped-entry-and-tail", WithWindow(shipped, largeExecutable, window64)},
      {"no-macro-tree", WithWindow(noTree, Text(kEicar))},
      {"no-index", WithWindow(noIndex, Text(kEicar))},
      {"short-matrix", WithWindow(shortMatrix, Text(kEicar))},
  };
}

std::vector<std::pair<std::string, DatabaseInput>> EveryElementSeeds(const DatabaseInput& every) {
  const Bytes skips = {0x0E, 0x1F, 0xB8, 0xFE, 0xFF, 0xCD, 0x21, 0x00, 0x00, 0x35, 0x4D, 0x00};
  const Bytes entryJump = {0xE9, 0x10, 0x00, 0x90, 0x90, 0xB4, 0x4E, 0x90, 0x90, 0x90};
  // A key loaded, used, and the loop's jnz (75) back to the start.
  const Bytes decryptor = {0xBE, 0x8B, 0x36, 0x34, 0x12, 0x89, 0x36, 0x34, 0x12, 0x90, 0x75, 0xF7, 0x90};
  // 2F 31 85 decode with the repeated 0 groups to BF A1 15.
  const Bytes cipher = {0xB9, 0x00, 0x00, 0x2F, 0x31, 0x85, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes header = Executable(0);
  header[2] = 0x90;
  return {
      {"elements-skips", WithWindow(every, skips)},
      {"elements-entry-jump", WithWindow(every, entryJump)},
      {"elements-near-the-end", WithWindow(every, Text("....END....."))},
      {"elements-header-copy", WithWindow(every, header)},
      {"elements-decryptor", WithWindow(every, decryptor)},
      {"elements-cipher", WithWindow(every, cipher)},
      {"elements-thirty-hits", WithWindow(every, Bytes(80, 'X'))},
      {"elements-boot", WithWindow(every, Placed(Bytes(512, 0), 0, {0xEB, 0x3C, 0x90}))},
      {"elements-macros", WithWindow(every, Text("xxABCxxABDxxAUTOOPENxx"))},
  };
}

// Written byte by byte: an image too small to hold transformed bytes with a
// plain signature for "AB", an index whose other records point past the
// image, no macro signature and an empty tree.
DatabaseInput SmallImageSeed() {
  Bytes matrix(24, 0);
  PutWord(matrix, 4, 24);
  PutWord(matrix, 6, 1028 + 6);
  matrix = Placed(matrix, 8, {1, 2, 'A', 'B', 0, 3, 'a', 'b', 'c'});
  Bytes index(1028 + 6, 0);
  PutWord(index, 'A' * 4, 1028);
  PutWord(index, 'A' * 4 + 2, 2);
  index = Placed(index, 1028, {8, 0, 7, 0xF0, 0xFF, 7});
  DatabaseInput input;
  input.Files = {matrix, index, Bytes(512, 0xFF), Bytes{}, Bytes{}};
  input.Window = Text("xABy");
  return input;
}

// Regression: every try of a window search starts the searches nested in it
// afresh, so the work grows with the product of their tries. Four nested
// searches whose last element fails keep the matcher busy for far longer than
// any time-out over the scan driver's window of 4000 zero bytes, where
// remembering the (element, input position) pairs that already failed would
// take milliseconds.
DatabaseInput NestedSearchesSeed() {
  DatabaseInput input = Compiled("nested-searches.kvsig",
                                 "program file Nested searches = 00 {100} 00 {100} 00 {100} 00 {100} 00 ?1\n");
  input.Window = Bytes(4000, 0);
  return input;
}

// Regression: a small file that starts with a jump to before its own start
// cannot be positioned there, so its head must stay in the window and the
// EICAR string after the jump be found; the reader instead read at the 32-bit
// offset the negative target wraps to and emptied the window. A near jump
// 13 bytes back (E9 F0 FF), and a far jump to 80000005, a negative 32-bit
// position as DetectWindowType's signed entry offset reads it too.
std::vector<std::pair<std::string, DatabaseInput>> BackwardJumpSeeds(const DatabaseInput& shipped) {
  return {
      {"regression-near-jump-before-the-start",
       WithWindow(shipped, Placed(Bytes{0xE9, 0xF0, 0xFF}, 3, Text(kEicar)))},
      {"regression-far-jump-to-a-negative-position",
       WithWindow(shipped, Placed(Bytes{0xEA, 0x00, 0x00, 0x00, 0x80}, 5, Text(kEicar)))},
  };
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteSeed(const std::filesystem::path& path, const DatabaseInput& input) {
  const Bytes bytes = kv::fuzz::JoinDatabaseInput(input);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIGNATURE-SOURCE CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path source = argv[1];
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    const DatabaseInput shipped = Compiled(source.filename().string(), ReadText(source));
    const DatabaseInput every = Compiled("every-element.kvsig", kEveryElementSource);
    auto seeds = ShippedSeeds(shipped);
    for (auto& seed : EveryElementSeeds(every)) seeds.push_back(std::move(seed));
    seeds.emplace_back("small-image", SmallImageSeed());
    seeds.emplace_back("regression-nested-window-searches", NestedSearchesSeed());
    for (auto& seed : BackwardJumpSeeds(shipped)) seeds.push_back(std::move(seed));
    for (const auto& [name, input] : seeds) WriteSeed(folder / name, input);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
