#pragma once
// The ZIP reader: walks the members of an archive through its central
// directory and decodes one member at a time, window by window, into a hook
// chosen by the caller (zip_window.h).
//
// Calling order:
//   ZipEntry entry;                  // optionally set the limits, sizes, Progress, Pump
//   ZipOpen(path, entry);
//   while (entry.Status == ZipStatus::Ok) {
//     ... look at entry.Name and entry.Local.Method ...
//     ZipExtract(entry, hook);       // 0 when the member was decoded completely
//     ZipNext(entry);
//   }
//   ZipClose(entry);
//
// Everything read from the archive is untrusted. Member names are only
// reported, never turned into paths here; offsets and sizes are checked
// against the file before use. The walk follows the central directory by its
// size, as the end record (or the ZIP64 end record) gives it: each step moves
// forward through the directory and the walk ends at its end, whatever the
// member count says. Where the count disagrees, ZipCountAgrees says so once
// the walk is over, so that the caller can tell the user: an archive that
// hides members from readers that trust the count is no clean archive.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"
#include "formats/zip/raw_inflater.h"
#include "formats/zip/zip_budget.h"
#include "formats/zip/zip_records.h"
#include "formats/zip/whole_member.h"
#include "formats/zip/zip_window.h"

namespace kv {

// ZipEntry.Status. The scanner, the upgrade and the installer go by the
// names; no file or output holds the numbers.
enum class [[nodiscard]] ZipStatus : std::int32_t {
  Ok = 0,             // positioned on a member
  NoMoreMembers = 1,  // the walk is over
  BadArchive = -1,    // no end record, or a bad central header
  TooSmall = -2,      // 22 bytes or less
  CannotOpen = -3,    // missing, unreadable, or not a regular file
};

// Results of ZipExtract. Callers test for Ok; the upgrade shows the number.
enum class [[nodiscard]] ZipExtractResult : std::int32_t {
  Ok = 0,
  NoInput = 1,     // no compressed byte could be read
  NoBuffer = -4,   // the buffers could not be allocated
  BadData = 2,     // the inflater rejected the data
  NoMemory = 3,    // the inflater could not get memory
  Truncated = 4,   // the compressed data ended before the final block
  Limit = 5,       // cut by the member limit or the shared budget
  Stopped = 6,     // the hook stopped the member or failed to end it
};

// Progress of the member being decoded, after every window.
using ZipProgress = std::function<void(std::uint64_t bytesOut, std::uint32_t uncompressedSize)>;
// Lets the user interface handle its pending events, once per window.
using ZipPump = std::function<void()>;

// The caller's record of one open archive and its current member.
struct ZipEntry {
  ZipEntry() = default;
  ~ZipEntry();
  ZipEntry(const ZipEntry&) = delete;
  ZipEntry& operator=(const ZipEntry&) = delete;

  // Set by the caller; kept by ZipOpen and for every member.
  std::uint64_t MemberLimit = kZipMemberLimit;  // decoded bytes at which a member is cut
  std::size_t InputBlockSize = kZipInputBlockSize;  // compressed bytes read at a time
  std::size_t WindowSize = kZipWindowSize;          // decoded bytes handed out at a time
  ZipOutputBudget* Budget = nullptr;            // shared budget of the top-level file; not owned
  ZipProgress Progress;                         // may be empty
  ZipPump Pump;                                 // may be empty
  // The raw DEFLATE decoder; the build's choice unless a comparison asks for another.
  InflaterKind Inflater = kReaderInflater;
  // With Libdeflate: the largest compressed and decoded size of a member
  // decoded whole.
  std::uint64_t WholeMemberCap = kZipWholeMemberCap;

  // The reader's state.
  std::string Name;  // the current member's name as stored after its local header
  std::string CentralName;  // the same name as the central directory gives it
  Descriptor Archive;  // the open archive file
  std::uint64_t ArchiveSize = 0;
  ZipEndRecord EndRecord;  // EntriesOnDisk counts down as members are visited
  std::uint64_t PromisedMembers = 0;  // the members the end record counts (ZIP64: its own count)
  std::uint64_t MembersVisited = 0;   // central headers read so far
  std::uint64_t DirectoryPos = 0;  // file offset of the current central header
  std::uint64_t DirectoryEnd = 0;  // where the central directory ends
  ZipCentralHeader Central;
  // The current member's sizes and local header offset: the central header's,
  // or the 64-bit numbers of its ZIP64 extra field where it defers to them.
  ZipMemberNumbers Sizes;
  ZipLocalHeader Local;
  std::uint64_t DataPos = 0;  // file offset of the member's data
  ZipStatus Status = ZipStatus::NoMoreMembers;
  std::uint64_t BytesOut = 0;  // decoded bytes of the current member delivered so far
  // Read-ahead of the central directory, and the local header's bytes.
  std::vector<std::uint8_t> DirectoryBlock;
  std::uint64_t DirectoryBlockPos = 0;
  std::vector<std::uint8_t> LocalBlock;
  // The whole-member path's decoder and buffers, made at its first member.
  std::unique_ptr<WholeMemberDecoder> WholeMember;
};

// Opens the archive and positions `entry` on its first member; the outcome is
// in entry.Status. On any non-zero Status the archive is closed again. An
// archive still open in `entry` is closed first.
void ZipOpen(const std::filesystem::path& path, ZipEntry& entry);
// The same for an archive the caller has opened (a failed open gives CannotOpen).
void ZipOpen(OpenedFile archive, ZipEntry& entry);

// Moves to the next member; the outcome is in entry.Status.
void ZipNext(ZipEntry& entry);

// Decodes the current member through `hook`, one ZipWindow at a time.
ZipExtractResult ZipExtract(ZipEntry& entry, ZipWindowHook& hook);

// Closes the archive. Safe to call more than once; the destructor calls it too.
void ZipClose(ZipEntry& entry);

// Whether the current member's local header is one and gives the method and
// the name that the central directory gives. A member whose headers disagree
// would be decoded by one reader as one thing and by another as another.
bool ZipHeadersAgree(const ZipEntry& entry);

// Whether the members the walk visited are as many as the end record counts;
// meaningful once ZipNext has reported NoMoreMembers.
bool ZipCountAgrees(const ZipEntry& entry);

}  // namespace kv
