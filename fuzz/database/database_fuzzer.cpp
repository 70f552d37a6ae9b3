// Feeds arbitrary signature databases and windows to the scan engine. One
// input holds the five database files and a window of bytes
// (database_input.h); the files are written into a folder of this process
// and loaded from there, then every matcher runs over the window:
//   - in memory, as the ZIP scan hands it over, in heap blocks of exactly 0,
//     1, 28 and all of its bytes (so a read one byte past shows), classified
//     by DetectWindowType, and once more as a disk sector;
//   - through a file, as the file scanner reads it: ReadFileHead, the
//     matchers, ReadFileTail and the program matcher again.
// The names of the first hits are decoded each time there are hits.
//
// Besides the sanitizers' findings it stops on any broken promise of the
// engine: an unexpected load result, a failed load that leaves something
// loaded, more than 30 hits, a hit whose name does not lie in its block,
// other hits than trying every listed signature would give (the index may
// only pass over what cannot match), a second name lookup that changes the
// cached name, a window that does not hold the file's bytes at its offset, a
// head window emptied by a jump to before the start of the file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

#include "engine/little_endian.h"
#include "engine/scan_engine.h"
#include "engine/signature_interpreter.h"
#include "fuzz/database/database_input.h"
#include "fuzz/support/fuzz_support.h"

namespace {

using kv::fuzz::Bytes;
using kv::fuzz::Require;
using kv::fuzz::ScratchFolder;

constexpr std::uint32_t kHeaderWindow = 28;

// The folder the database files are written to: made once per process,
// overwritten by every input, removed when the process ends.
const ScratchFolder& Folder() {
  static const ScratchFolder folder("database_fuzzer");
  return folder;
}

// As the engine takes a folder: ending with its separator.
std::string FolderWithSeparator() { return Folder().Path().string() + "/"; }

void WriteOrRemove(const std::filesystem::path& path, const std::optional<Bytes>& bytes) {
  if (!bytes) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  Require(out.good());
}

// A copy of `bytes` on the heap in a block of exactly their size.
std::unique_ptr<std::uint8_t[]> ExactCopy(std::span<const std::uint8_t> bytes) {
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  return block;
}

void CheckLoad(const kv::SignatureDatabase& database, kv::LoadResult result, const kv::fuzz::DatabaseInput& input) {
  Require(result == kv::LoadResult::Ok || result == kv::LoadResult::CannotOpen ||
          result == kv::LoadResult::NoMemoryOrMacroFiles || result == kv::LoadResult::Truncated);
  Require(database.IsLoaded() == (result == kv::LoadResult::Ok));
  if (result != kv::LoadResult::Ok) {
    Require(database.SignatureArea().empty() && database.MacroTree().empty());
    for (unsigned entry = 0; entry <= kv::SignatureDatabase::kEntryPointList; ++entry) {
      Require(database.IndexList(entry).empty());
    }
    return;
  }
  // The area has exactly the image size, and its header bytes stay zero.
  const Bytes& matrix = *input.Files[0];
  const auto area = database.SignatureArea();
  Require(area.size() == kv::ReadLe16(&matrix[4]));
  Require(std::all_of(area.begin(), area.begin() + 8, [](std::uint8_t b) { return b == 0; }));
}

// What MatchSignatures (entryList false) or MatchEntryList must find: every
// record of the position's list tried in turn, with none of the index's
// shortcuts.
kv::HitList ReferenceHits(const kv::SignatureDatabase& database, const kv::MatchWindow& window,
                          bool entryList) {
  kv::HitList hits;
  // Shared by every try over this window, as in a match operation: without it
  // nested window searches take exponential time.
  kv::SearchMemo memo;
  const auto tryList = [&](unsigned entry, std::uint32_t position) {
    for (const kv::IndexRecord& record : database.IndexList(entry)) {
      if (hits.IsFull()) return false;
      if ((record.ClassMask & window.WindowClass) == 0) continue;
      if (const auto name = kv::TrySignature(database.SignatureArea(), window, record.SignatureOffset, position,
                                             &memo)) {
        hits.Add(*name);
      }
    }
    return true;
  };
  if (entryList) {
    if (window.Count > 0) tryList(kv::SignatureDatabase::kEntryPointList, 0);
    return hits;
  }
  for (std::uint32_t position = 0; position + 1 < window.Count; ++position) {
    if (!tryList(window.Buffer[position], position)) break;
  }
  return hits;
}

void CheckSameHits(const kv::HitList& got, const kv::HitList& expected) {
  Require(got.HitCount() == expected.HitCount());
  for (std::uint32_t i = 0; i < got.HitCount(); ++i) Require(got.Hit(i) == expected.Hit(i));
}

void MatchProgramSignatures(kv::ScanEngine& engine, bool entryList) {
  if (entryList) {
    kv::MatchEntryList(engine.database, engine.window, engine.hits);
  } else {
    kv::MatchSignatures(engine.database, engine.window, engine.hits);
  }
  Require(engine.hits.HitCount() <= kv::HitList::kMaxHits);
  CheckSameHits(engine.hits, ReferenceHits(engine.database, engine.window, entryList));
  const auto area = engine.database.SignatureArea();
  for (std::uint32_t i = 0; i < engine.hits.HitCount(); ++i) {
    const std::uint64_t record = engine.hits.Hit(i);
    Require(record + 2 <= area.size() && record + 2 + area[record + 1] <= area.size());
  }
  if (engine.hits.HitCount() > 0) {
    engine.database.DecodeVirusName(engine.hits);
    Require(engine.database.CurrentVirusName().size() <= 255);
  }
}

void MatchMacroSignatures(kv::ScanEngine& engine) {
  kv::MatchMacroTree(engine.database, engine.window, engine.hits);
  Require(engine.hits.HitCount() <= kv::HitList::kMaxHits);
  for (std::uint32_t i = 0; i < engine.hits.HitCount(); ++i) {
    Require(std::uint64_t{engine.hits.Hit(i)} + 2 <= engine.database.MacroTree().size());
  }
  if (engine.hits.HitCount() > 0) {
    engine.database.ReadMacroVirusName(engine.hits);
    const std::string first = engine.database.CurrentMacroVirusName();
    Require(first.size() <= 255);
    // The same finding again is served from the NameCache, unchanged.
    engine.database.ReadMacroVirusName(engine.hits);
    Require(engine.database.CurrentMacroVirusName() == first);
  }
}

void MatchEverything(kv::ScanEngine& engine) {
  MatchProgramSignatures(engine, false);
  MatchProgramSignatures(engine, true);
  MatchMacroSignatures(engine);
}

// The window as the ZIP scan gives it: bytes in memory, classified by
// DetectWindowType; `asSector` then matches it as the boot check would.
void MatchInMemory(kv::ScanEngine& engine, std::span<const std::uint8_t> bytes, bool asSector) {
  const auto block = ExactCopy(bytes);
  kv::MatchWindow& window = engine.window;
  const auto count = static_cast<std::uint32_t>(bytes.size());
  kv::SetMatchWindow(window, count, block.get());
  window.Count = count;
  window.ScanEnd = count;
  (void)kv::DetectWindowType(window);
  if (asSector) {
    window.WindowClass = kv::kClassSector;
    window.ProgramMode = false;
  }
  MatchEverything(engine);
}

// The window must hold the file's bytes at its offset, and no more than fit.
void CheckWindowHoldsFile(const kv::MatchWindow& window, const Bytes& file) {
  Require(window.Count <= window.WindowSize);
  if (window.Count == 0) return;
  Require(std::uint64_t{window.WindowOffset} + window.Count <= file.size());
  Require(std::memcmp(window.Buffer, file.data() + window.WindowOffset, window.Count) == 0);
}

// The window as the file scanner reads it: the head (followed to the entry
// point), then the tail.
void MatchThroughFile(kv::ScanEngine& engine, const Bytes& bytes, std::uint32_t windowSize) {
  const std::filesystem::path path = Folder().File("window.bin");
  WriteOrRemove(path, bytes);
  kv::FileHandle file = kv::FileHandle::OpenForReading(path.string());
  Require(file.IsOpen());
  std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[windowSize]);
  kv::MatchWindow& window = engine.window;
  kv::SetMatchWindow(window, windowSize, block.get());
  window.ScanEnd = static_cast<std::uint32_t>(bytes.size());

  kv::ReadFileHead(window, file);
  CheckWindowHoldsFile(window, bytes);
  // Only a move to the end of the file or past it empties the head window. A
  // jump to before the start of the file, a negative 32-bit position (as
  // DetectWindowType's signed entry offset has it), cannot be positioned to,
  // and the window keeps what it held.
  if (window.Count == 0 && !bytes.empty()) {
    Require(window.WindowOffset >= bytes.size() && window.WindowOffset < 0x80000000u);
  }
  // An empty file has no header to keep: nothing of it is matched.
  for (std::uint32_t i = 0; i < kv::kHeaderCopySize && !bytes.empty(); ++i) {
    Require(window.HeaderCopy[i] == (i < bytes.size() ? bytes[i] : 0));
  }
  MatchEverything(engine);

  kv::ReadFileTail(window);
  CheckWindowHoldsFile(window, bytes);
  MatchProgramSignatures(engine, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kv::fuzz::DatabaseInput input = kv::fuzz::SplitDatabaseInput({data, size});
  for (std::size_t i = 0; i < input.Files.size(); ++i) {
    WriteOrRemove(Folder().File(kv::fuzz::kDatabaseFileNames[i]), input.Files[i]);
  }

  kv::ScanEngine engine;
  const kv::LoadResult result = engine.database.LoadSignatures(FolderWithSeparator());
  CheckLoad(engine.database, result, input);
  // A missing or unreadable name file only leaves macro hits without names.
  (void)engine.database.OpenMacroNameFile(FolderWithSeparator());

  const std::span<const std::uint8_t> window(input.Window);
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{kHeaderWindow}}) {
    if (count < window.size()) MatchInMemory(engine, window.first(count), false);
  }
  MatchInMemory(engine, window, false);
  MatchInMemory(engine, window, true);
  MatchThroughFile(engine, input.Window, input.FileWindowSize());

  engine.database.CloseMacroNameFile();
  engine.database.FreeSignatures();
  return 0;
}
