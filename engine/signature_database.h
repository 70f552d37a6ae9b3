#pragma once
// The signature database: the program signatures ("Matrix.DLL" with its index
// "Virus.seq"), the macro tree ("tbl02.dir", "tbl02") and the macro name file
// ("tbl02.nam"), with the names of the last findings.
//
// The loaded blocks never change once loaded, and several databases may share
// them (ShareSignatures: the workers of a parallel scan all read the one copy
// the driver loaded). Everything that does change during a scan (the macro
// name file's handle and position, the NameCache, the current names) belongs
// to each database alone, so each thread keeps a database of its own.
//
// The blocks are ordinary heap memory, readable and writable only: embedded
// routines are never run (see the signature matcher), so nothing here needs to
// be executable or locked. Every reader of the blocks checks its offsets
// against their sizes; the loader only guarantees the minimum sizes below.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/file_handle.h"
#include "engine/match_window.h"
#include "engine/signature_index.h"

namespace kv {

// Results of LoadSignatures. Callers go by the names; no file or output
// holds the numbers, so nothing outside this header relies on them.
enum class [[nodiscard]] LoadResult : std::int32_t {
  Ok = 0,
  CannotOpen = -1,            // Matrix.DLL or Virus.seq
  NoMemoryOrMacroFiles = -2,  // or tbl02.dir / tbl02 missing
  Truncated = -3,             // shorter than its header says
  Changing = -4,              // an upgrade is changing the files (database_generation.h)
};

class SignatureDatabase {
 public:
  static constexpr unsigned kEntryPointList = SignatureIndex::kEntryPointList;
  static constexpr std::uint32_t kMinimumIndexSize = SignatureIndex::kMinimumSize;
  static constexpr std::uint16_t kNoMacroTree = 65535;  // directory entry: no tree for this byte

  // Loads the four database files from `folder`, which ends with its separator
  // (the names are appended as they stand). After a failure the database is
  // empty. Files of two releases are never taken together: while an upgrade
  // changes the database (its generation, database_generation.h, is odd or
  // moves during the load) the load is tried once more a moment later, and
  // then fails with Changing.
  LoadResult LoadSignatures(const std::string& folder);
  // Releases every block; a later load starts from nothing. Blocks shared
  // with another database stay loaded there.
  void FreeSignatures();
  bool IsLoaded() const { return blocks_ != nullptr; }

  // Reads from now on the blocks `loaded` holds, without copying them; the
  // macro name file and the names stay this database's own (open the name
  // file separately). Nothing is loaded when `loaded` holds nothing.
  void ShareSignatures(const SignatureDatabase& loaded);

  // The program signatures: the image of Matrix.DLL, transformed bytes restored.
  std::span<const std::uint8_t> SignatureArea() const { return Loaded().signatureArea; }
  // The decoded SignatureIndex, and the records of its entry 0-255 (a byte)
  // or kEntryPointList, in list order.
  const SignatureIndex& Index() const { return Loaded().signatureIndex; }
  std::span<const IndexRecord> IndexList(unsigned entry) const { return Loaded().signatureIndex.List(entry); }
  // Start of the tree for input beginning with `byte`, or kNoMacroTree.
  std::uint32_t MacroTreeStart(std::uint8_t byte) const { return Loaded().treeStarts[byte]; }
  std::span<const std::uint8_t> MacroTree() const { return Loaded().macroTree; }

  // The macro name file is opened by the scan driver for one resource scan,
  // from `folder` + "tbl02.nam". Opening empties the NameCache, whose offset
  // refers to the file that was open. With signatures loaded, a name file of
  // another generation than theirs (an upgrade came in between) is not taken:
  // the open fails.
  [[nodiscard]] bool OpenMacroNameFile(const std::string& folder);
  void CloseMacroNameFile();
  bool IsMacroNameFileOpen() const { return macroNameFile_.IsOpen(); }

  // The NameCache: the offset of the last name read from the macro name file
  // (-1 when empty); the name itself is CurrentMacroVirusName.
  void ResetNameCache() { nameCacheOffset_ = -1; }
  std::int32_t NameCacheOffset() const { return nameCacheOffset_; }

  // Sets CurrentVirusName from the NameRecord of the first hit of a signature
  // match. Without a hit the name is empty.
  void DecodeVirusName(const HitList& hits);
  // Sets CurrentMacroVirusName from the macro name file, at the name offset of
  // the first hit of a tree match, unless the NameCache already holds it.
  // Without a hit, or when the name cannot be read (file closed, offset past
  // its end, name cut short), the name is empty and the NameCache is emptied,
  // so that the next finding tries the file again.
  void ReadMacroVirusName(const HitList& hits);

  const std::string& CurrentVirusName() const { return currentVirusName_; }
  const std::string& CurrentMacroVirusName() const { return currentMacroVirusName_; }

 private:
  static constexpr std::array<std::uint16_t, 256> MakeNoTreeStarts() {
    std::array<std::uint16_t, 256> starts{};
    starts.fill(kNoMacroTree);
    return starts;
  }

  // What LoadSignatures reads, read-only from then on.
  struct LoadedBlocks {
    std::vector<std::uint8_t> signatureArea;
    SignatureIndex signatureIndex;
    std::vector<std::uint8_t> macroTreeDirectory;
    std::vector<std::uint8_t> macroTree;
    std::array<std::uint16_t, 256> treeStarts = MakeNoTreeStarts();
    std::uint64_t generation = 0;  // of the database files read
  };

  // One attempt: the files, read between two looks at the generation. False
  // when the generation was odd or moved (`result` is then meaningless).
  static bool LoadOneGeneration(const std::string& folder, LoadedBlocks& blocks, LoadResult& result);

  static LoadResult LoadProgramSignatures(const std::string& folder, LoadedBlocks& blocks);
  static LoadResult LoadMacroTree(const std::string& folder, LoadedBlocks& blocks);
  // The loaded blocks, or empty ones while nothing is loaded.
  const LoadedBlocks& Loaded() const;

  std::shared_ptr<const LoadedBlocks> blocks_;

  FileHandle macroNameFile_;
  std::int32_t nameCacheOffset_ = -1;
  std::string currentVirusName_;
  std::string currentMacroVirusName_;
};

}  // namespace kv
