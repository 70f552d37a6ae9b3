#pragma once
// Reader of Word 6/7 documents stored as OLE2 compound files.
//
// A compound file is a header followed by 512-byte sectors; sector n starts at
// file offset (n + 1) * 512. A stream is a chain of sectors linked through the
// FAT, whose sectors are listed in the header (109 of them at most). This
// reader is narrow on purpose: it finds the WordDocument stream among the
// first three directory entries, checks its file information block, loads the
// command table (see command_table.h) and then reads and writes the stream
// sector by sector along its chain. It does not walk the directory tree, does
// not use the mini stream and reads the FAT only through the header's list.
//
// Everything in the file is untrusted: chains that loop, end early or point
// past the file end a transfer short; a write never grows the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scan/compound/command_table.h"
#include "scan/compound/document_file.h"

namespace kv {

// OpenWordDocument's status. Callers go by the names; compound_document_test
// and hostile_document_test compare the numbers.
enum class [[nodiscard]] DocumentStatus : std::int32_t {
  Opened = 0,           // command table loaded, on the first descriptor
  CannotOpen = -1,
  NotWordDocument = -2,
  BadTableLength = -3,  // shorter than 27 bytes or longer than the file
};

// NextMacro's answer.
enum class [[nodiscard]] NextMacroResult : std::int32_t {
  Moved = 0,         // on the next descriptor
  NoNextMacro = -3,  // the current one was the last
};

class CompoundDocument {
 public:

  static constexpr std::size_t kSectorSize = 512;
  static constexpr std::size_t kHeaderSize = 80;
  static constexpr std::uint32_t kMinTableLength = 27;

  // Whatever the status, the caller ends with CloseWordDocument. A previous
  // document is closed first.
  DocumentStatus OpenWordDocument(const std::string& path, DocumentAccess access);
  // Reads a document the caller opened for reading.
  DocumentStatus OpenWordDocument(OpenedFile opened);
  void CloseWordDocument();

  // Transfers start where SetStreamPos put them and stop short at the end of
  // the chain, of the file, or on an error; they return the bytes moved. The
  // position afterwards is not defined: set it before every transfer.
  void SetStreamPos(std::uint64_t offset);
  std::size_t ReadStream(std::span<std::uint8_t> buffer);
  std::size_t WriteStream(std::span<const std::uint8_t> data);

  // File offset of a byte of the stream; nothing when the chain cannot reach it.
  std::optional<std::uint64_t> MapStreamOffset(std::uint64_t offset);

  // Moves to the next macro descriptor; the walk ends after as many macros as
  // the command table counts, whatever follows them.
  NextMacroResult NextMacro();
  // Looks up the current macro's entries in both name lists (CurrentNameA/B).
  void FindMacroNames();

  // The current macro; only meaningful after status Opened.
  MacroDescriptor CurrentMacro() const;
  std::size_t CurrentDescriptor() const { return currentDescriptor_; }
  std::uint16_t MacroCount() const { return layout_.MacroCount; }
  bool HasNameLists() const { return layout_.NameListB.has_value(); }

  // The entries FindMacroNames found, or nothing. Their text bytes are
  // Table().subspan(entry.TextPosition(), entry.Length).
  std::optional<NameListEntry> CurrentNameA() const { return currentNameA_; }
  std::optional<NameListEntry> CurrentNameB() const { return currentNameB_; }
  // The macro's name (from CurrentNameB), writable in Table; empty when none.
  std::span<std::uint8_t> CurrentMacroName();
  // The macro's text in the first list (from CurrentNameA); empty when none.
  std::span<std::uint8_t> CurrentFirstListText();

  // The command table in memory; it goes back to the document with
  // SetStreamPos(TableOffset()) and WriteStream(Table()).
  std::span<std::uint8_t> Table() { return table_; }
  std::uint32_t TableOffset() const { return tableOffset_; }
  std::uint32_t TableLength() const { return tableLength_; }

  // Raw bytes of the open file (the whole file, not the stream), for callers
  // that scan a document that is not of this kind.
  std::size_t ReadFile(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

  // The open file's descriptor (-1 when closed), for keeping a backup of a
  // document that is changed.
  int FileDescriptor() const { return file_.Fd(); }
  // The first read or write the disk refused since the document was opened.
  std::error_code DiskError() const { return file_.DiskError(); }

 private:
  DocumentStatus ReadWordDocument();
  std::optional<std::uint32_t> FindWordDocumentEntry();
  bool LoadFatSector(std::uint32_t index);
  std::optional<std::uint32_t> NextSector(std::uint32_t sector);
  std::optional<std::uint32_t> StreamSectorAt(std::uint64_t indexInStream);
  template <typename Move>
  std::size_t TransferAlongChain(std::size_t length, Move move);

  DocumentFile file_;
  std::uint8_t header_[kHeaderSize] = {};
  std::uint64_t sectorsInFile_ = 0;
  std::uint64_t directoryPos_ = 0;
  std::uint32_t streamStart_ = 0;

  // One FAT sector is cached; a short read leaves fewer usable entries.
  std::uint32_t fatCache_[kSectorSize / 4] = {};
  std::size_t fatCacheEntries_ = 0;
  std::int64_t cachedFatIndex_ = -1;
  std::uint64_t fatPos_ = 0;

  // The stream's sectors in chain order as far as they have been walked, so
  // that every position is looked up once per document however the callers
  // jump about; chainEnded_ once a link is missing.
  std::vector<std::uint32_t> chain_;
  bool chainEnded_ = false;

  std::uint32_t tableOffset_ = 0;
  std::uint32_t tableLength_ = 0;
  std::vector<std::uint8_t> table_;  // exactly TableLength bytes
  bool tableLoaded_ = false;          // status Opened was reached
  CommandTableLayout layout_;
  MacroNameIndex names_;              // built once per table
  std::size_t currentDescriptor_ = 0;
  std::uint32_t macroNumber_ = 0;     // of the current descriptor, from 0
  std::optional<NameListEntry> currentNameA_;
  std::optional<NameListEntry> currentNameB_;

  std::uint64_t streamSector_ = 0;
  std::uint32_t sectorOffset_ = 0;
};

}  // namespace kv
