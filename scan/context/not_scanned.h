#pragma once
// What the scan met and did not scan, or did not scan to its end, and why.
// Nothing is passed over unsaid: each such thing becomes a report line of its
// own (rfNotScanned: the path as Text, the reason in the user's language as
// Detail), so the window, the log and kvscan's report show it alike, and it is
// handed to ScanCallbacks::PassedOver with an English reason for kvscan's
// standard error.

#include <cstdint>
#include <string>

#include "catalogue/catalogue_record.h"

namespace kv {

enum class NotScannedReason : std::uint8_t {
  CannotOpen,          // a file that would not open (no access, an I/O error)
  CannotEnter,         // a folder that would not open or list
  FolderTooDeep,       // more folders below the scanned one than the walk goes
  FolderMountedAgain,  // a folder above it, met again below itself
  FolderMoved,         // the folder above was moved while it was walked
  NotARegularFile,     // a FIFO, socket or device named as an entry
  CopyNotWritten,      // a member's temporary copy could not be written
  MemberLimit,         // a member decoding to more than the limit of one member
  DamagedData,         // a member whose compressed data broke off or is bad
  NoMemory,            // a member the decoder found no memory for
  FileBudget,          // the work one top-level file may cost was spent here
  UnsupportedMethod,   // a ZIP compression method that nothing here decodes
  Encrypted,           // an encrypted member
  HeaderMismatch,      // a local header whose method or name is not the directory's
  CountMismatch,       // an end record whose count is not the directory's
  TooManyMembers,      // members beyond the most one archive is walked for
  DamagedDirectory,    // a central directory that breaks off before its end
  NestedTooDeep,       // an archive inside more archives than are opened
  DatabaseNotLoaded,   // the signature database would not load for an entry
  CannotDecode,        // a container format or method libarchive cannot decode
  DamagedArchive,      // a container that breaks off or is damaged before its end
  NoSuchEntry,         // a path named when the window started that is not there at all
};

// The English words of a reason, for standard error and for a scan that has
// no catalogue (tests, tools). With `particulars` (a system error, a number),
// they follow in parentheses.
std::string EnglishReason(NotScannedReason reason, const std::string& particulars = {});

// The catalogue message of a reason.
MessageNumber ReasonMessage(NotScannedReason reason);

}  // namespace kv
