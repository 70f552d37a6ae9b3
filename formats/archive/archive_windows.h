#pragma once
// A member's bytes from libarchive to a window hook: full windows while the
// data lasts, then one Last window of what is left (empty when the data
// filled the last full window, or when the member is empty). Sparse members
// come with their holes as zeros.

#include <cstdint>

#include "formats/archive/archive_reader.h"

struct archive;

namespace kv {

struct MemberWindowsResult {
  ArchiveStatus Status = ArchiveStatus::Ok;
  int LibarchiveCode = 0;  // the failing libarchive call's result when Status says libarchive failed
};

// `window` holds options.WindowSize bytes; the reader keeps one for all its
// members, so that a walk over many small members allocates nothing each.
MemberWindowsResult ReadMemberWindows(archive* a, const ArchiveReadOptions& options, std::uint64_t declaredSize,
                                      std::uint8_t* window, ZipWindowHook& hook);

}  // namespace kv
