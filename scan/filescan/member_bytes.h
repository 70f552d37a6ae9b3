#pragma once
// One archive member's bytes as the file scanner sees them, whichever reader
// holds them (the ZIP reader, or libarchive for every other container and for
// ZIP members of methods the ZIP reader does not decode): a way to decode
// them into a window hook, and how that went in the scanner's own terms.

#include <cstdint>
#include <functional>
#include <string>

#include "formats/archive/archive_reader.h"
#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_window.h"

namespace kv {

enum class MemberOutcome : std::uint8_t {
  Ok,                 // decoded to its end
  Limit,              // cut by the member limit or the file's budget
  Stopped,            // the user's stop, or a hook that failed (and said so)
  Damaged,            // the data broke off or is bad; what came before counts
  NoMemory,           // the decoder found no memory
  Encrypted,          // the data is encrypted: nothing was decoded
  UnsupportedMethod,  // a ZIP method nothing here decodes (the method number follows)
  CannotDecode,       // a format or method libarchive cannot decode
};

struct MemberDecoded {
  MemberOutcome Outcome = MemberOutcome::Ok;
  // The particulars a not-scanned line gives: the reader's words, a method.
  std::string Particulars;
};

struct MemberBytes {
  // Hands the member's windows to the hook, once.
  std::function<MemberDecoded(ZipWindowHook&)> Decode;
  // The size its container declares; it decides what the imported set hashes.
  std::uint64_t DeclaredSize = 0;
};

MemberDecoded FromZip(ZipExtractResult result);
// `error` is the reader's Error() after the read.
MemberDecoded FromArchive(ArchiveStatus status, const std::string& error);

}  // namespace kv
