/*
 * Turns each reader's result for one member, the ZIP reader's extract result or a libarchive
 * status, into one MemberDecoded outcome, so both walks judge and name a member the same way.
 */
#include "scan/filescan/member_bytes.h"

namespace kv {

// A buffer that cannot be had counts as lack of memory; no ZIP result carries error text.
MemberDecoded FromZip(ZipExtractResult result) {
  switch (result) {
    case ZipExtractResult::Ok:
    case ZipExtractResult::NoInput:  // nothing to decode: an empty member
      return {MemberOutcome::Ok, {}};
    case ZipExtractResult::Limit: return {MemberOutcome::Limit, {}};
    case ZipExtractResult::Stopped: return {MemberOutcome::Stopped, {}};
    case ZipExtractResult::BadData:
    case ZipExtractResult::Truncated:
      return {MemberOutcome::Damaged, {}};
    case ZipExtractResult::NoMemory:
    case ZipExtractResult::NoBuffer:
      return {MemberOutcome::NoMemory, {}};
  }
  // A value outside the listed results counts as damaged data.
  return {MemberOutcome::Damaged, {}};
}

// Only a decoding failure and damage keep libarchive's error text. A member that is "not an
// archive" counts as damaged.
MemberDecoded FromArchive(ArchiveStatus status, const std::string& error) {
  switch (status) {
    case ArchiveStatus::Ok:
    case ArchiveStatus::End:
      return {MemberOutcome::Ok, {}};
    case ArchiveStatus::Limit: return {MemberOutcome::Limit, {}};
    case ArchiveStatus::Stopped: return {MemberOutcome::Stopped, {}};
    case ArchiveStatus::Encrypted: return {MemberOutcome::Encrypted, {}};
    case ArchiveStatus::Unsupported: return {MemberOutcome::CannotDecode, error};
    case ArchiveStatus::NoMemory: return {MemberOutcome::NoMemory, {}};
    case ArchiveStatus::NotAnArchive:
    case ArchiveStatus::Damaged:
    case ArchiveStatus::Truncated:
      return {MemberOutcome::Damaged, error};
  }
  return {MemberOutcome::Damaged, error};
}

}  // namespace kv
