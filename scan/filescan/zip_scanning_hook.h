#pragma once
// The window hook of the archive scan: a member decoded into the matcher is
// matched on two windows only, the one that holds its entry point and its
// last one, both straight out of the decoder's window (nothing is copied).
//
// The first window is classified by the window type detection, which gives
// the member's entry offset (where execution would begin). The entry pass
// matches from that offset to the end of the window that holds it, at most
// 4000 bytes, first the signatures and then, when they found nothing, the
// entry point list. The last window is the one where the member reaches the
// size its central header gives; it is matched unless the entry pass found
// something. A member whose decoded size differs from its header has no last
// window.
//
// With an imported-set check, every decoded window is fed to it as well, so
// the member's hashes and body windows are taken from the one decoding.
//
// Choices where the format leaves them open:
//   - A negative entry offset (a backward jump at the member's start) would
//     point before the member; the entry pass then starts at the member's
//     first byte, as a plain file's head is matched when its jump is not
//     followed.
//   - The entry window is the one that holds the entry byte. An offset at the
//     very end of a window (such as 32768) belongs to the next window, so the
//     entry pass is never made over zero bytes.

#include <cstdint>

#include "engine/scan_engine.h"
#include "imported/check/imported_check.h"
#include "formats/zip/zip_window.h"

namespace kv {

class ZipScanningHook : public ZipWindowHook {
 public:
  // The caller empties engine.hits before the member and reads them after.
  // `imported` (not owned; may be null) is fed every window.
  explicit ZipScanningHook(ScanEngine& engine, ImportedStreamCheck* imported = nullptr)
      : engine_(engine), imported_(imported) {}

  bool FlushWindow(const ZipWindow& window) override;

 private:
  void MatchEntryWindow(const ZipWindow& window);
  void MatchLastWindow(const ZipWindow& window);
  // Points the match window at `count` decoded bytes from `data`.
  void PointAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset);

  ScanEngine& engine_;
  ImportedStreamCheck* imported_;
  std::uint64_t entryOffset_ = 0;
  bool entryDone_ = false;
};

}  // namespace kv
