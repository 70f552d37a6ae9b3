#pragma once
// Reads every container other than ZIP through libarchive: tar and its
// compressed forms, 7z, cpio, cab, RAR, ISO 9660, ar (and so .deb), xar, lha,
// rpm, and single compressed files (gzip, bzip2, xz, lzma, zstd, lz4,
// compress) as containers of one member. Members are walked in order and a
// regular member's bytes are handed out through the same window hook as the
// ZIP reader's, under the same member limit and shared budget.
//
// Member names are whatever the container says (UTF-8 or raw bytes); nothing
// here ever uses one as a path.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "formats/zip/zip_budget.h"
#include "formats/zip/zip_window.h"

namespace kv {

enum class [[nodiscard]] ArchiveStatus : std::int32_t {
  Ok = 0,            // opened; a member was found; a member was read whole
  End = 1,           // no further member
  NotAnArchive = 2,  // no container libarchive knows, nor a compressed file
  Limit = 3,         // cut by the member limit or the shared budget
  Stopped = 4,       // the hook asked to stop, or failed to finish
  Encrypted = 5,     // the member's data (or the container's headers) are encrypted
  Unsupported = 6,   // a format or method libarchive cannot decode
  Damaged = 7,       // the container or the member's data are broken
  Truncated = 8,     // the container ends early
  NoMemory = 9,
};

enum class ArchiveMemberType : std::uint8_t { Regular, Folder, SymbolicLink, HardLink, Other };

struct ArchiveMember {
  std::string Name;
  ArchiveMemberType Type = ArchiveMemberType::Other;
  std::optional<std::uint64_t> Size;  // as declared, when the container declares one
  bool Encrypted = false;
  std::string LinkTarget;  // of a symbolic or hard link
};

// Which container formats are tried. The ZIP reader of formats/zip reads ZIP
// archives; libarchive's ZIP support serves only to decode the members whose
// methods that reader does not know, so a file the ZIP reader refused is not
// read a second, laxer way.
enum class ArchiveFormats : std::uint8_t { AllButZip, ZipOnly };

struct ArchiveReadOptions {
  std::uint64_t MemberLimit = kZipMemberLimit;  // decoded bytes at which a member is cut
  std::size_t WindowSize = kZipWindowSize;      // decoded bytes handed out at a time
  ZipOutputBudget* Budget = nullptr;            // shared with the file's other archives
  ArchiveFormats Formats = ArchiveFormats::AllButZip;
  // Asked before every block of the container is read: false ends the work
  // there (Stopped), so that a stop is heard while libarchive decodes its way
  // past members, not only while a member is handed out.
  std::function<bool()> KeepReading;
};

class ArchiveReader {
 public:
  // Opens the container in `fd`, which the caller owns and keeps open while
  // the reader lives; it is read with positioned reads, so its offset stays.
  // `fileName` names the member of a single compressed file ("x.gz" holds
  // "x"). On anything but Ok, `reader` stays empty and Error() of the
  // returned status text says why.
  struct Opened {
    ArchiveStatus Status = ArchiveStatus::NotAnArchive;
    std::unique_ptr<ArchiveReader> Reader;
    std::string Error;
  };
  static Opened Open(int fd, std::string_view fileName, const ArchiveReadOptions& options = {});

  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Moves to the next member (the first one after Open) and describes it.
  // Ok, End, or the status that ends the walk. In a compressed stream (a
  // compressed tar, a solid 7z or RAR, a cab folder) the way to the next
  // header runs through the unread rest of the current member, which must be
  // decoded: those bytes are paid from the budget like any others, so a
  // member declared at gigabytes costs the file its budget, not minutes.
  ArchiveStatus Next(ArchiveMember& member);

  // Hands the current member's bytes to `hook` in windows (see ZipWindow; a
  // member of size 0 gives one empty Last window, links and folders none)
  // and calls EndMember once, whatever the outcome. A hard link that carries
  // its file's bytes (cpio, ISO 9660: it declares a size) is read like a
  // regular member.
  ArchiveStatus ReadMember(ZipWindowHook& hook);

  // libarchive's own words for the last failure (empty when there was none).
  const std::string& Error() const { return error_; }

  // The container's format as libarchive names it ("GNU tar format", "RAW").
  std::string FormatName() const;

 private:
  struct State;
  explicit ArchiveReader(std::unique_ptr<State> state);
  ArchiveStatus Fail(int code);
  ArchiveStatus Deliver(ZipWindowHook& hook);
  // Decodes what is left of the current member when the next header lies
  // behind it in a compressed stream (see Next).
  ArchiveStatus SkipUnreadMember();
  bool MakeWindow();

  std::unique_ptr<State> state_;
  std::string error_;
};

// The member name of a single compressed file: `fileName`'s last component
// without its compression suffix, or "data" when it has none.
std::string SingleMemberName(std::string_view fileName);

}  // namespace kv
