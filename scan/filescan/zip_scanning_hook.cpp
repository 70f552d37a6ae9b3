/*
 * Implements the archive scan's window hook. Each decoded window goes to the imported check, if
 * one was given. The entry pass runs once the decoded output passes the entry offset. The
 * last-window pass runs when output reaches the declared size with no hits yet. entryOffset_ and
 * entryDone_ carry state from a member's first window to its later ones, and a window marked First
 * resets them.
 */
#include "scan/filescan/zip_scanning_hook.h"

#include <algorithm>
#include <limits>

#include "scan/context/scan_context.h"

namespace kv {

bool ZipScanningHook::FlushWindow(const ZipWindow& window) {
  if (window.First) {
    // ScanEnd is capped at the uint32 maximum, so a member larger than that still gets a bounded
    // end.
    engine_.window.ScanEnd = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(window.UncompressedSize, std::numeric_limits<std::uint32_t>::max()));
    PointAt(window.Data, window.Count, 0);
    const std::int32_t entry = DetectWindowType(engine_.window);
    entryOffset_ = entry < 0 ? 0 : static_cast<std::uint64_t>(entry);
    entryDone_ = false;
  }
  if (imported_ != nullptr) imported_->Feed({window.Data, window.Count});
  const std::uint64_t bytesOut = window.Offset + window.Count;
  if (!entryDone_ && bytesOut > entryOffset_) MatchEntryWindow(window);
  if (bytesOut == window.UncompressedSize && engine_.hits.HitCount() == 0) MatchLastWindow(window);
  return true;
}

void ZipScanningHook::MatchEntryWindow(const ZipWindow& window) {
  entryDone_ = true;
  // Windows come in order without gaps, so the entry byte is in this one.
  if (entryOffset_ < window.Offset) return;
  const std::uint64_t into = entryOffset_ - window.Offset;
  // Example: for a window at offset 32768 holding 32768 bytes and an entry offset of 40000, into
  // is 7232 and count is min(25536, 4000) = 4000.
  const std::uint64_t count = std::min<std::uint64_t>(window.Count - into, kFileWindowSize);
  PointAt(window.Data + into, static_cast<std::size_t>(count), entryOffset_);
  MatchSignatures(engine_.database, engine_.window, engine_.hits);
  if (engine_.hits.HitCount() == 0) MatchEntryList(engine_.database, engine_.window, engine_.hits);
}

void ZipScanningHook::MatchLastWindow(const ZipWindow& window) {
  PointAt(window.Data, window.Count, window.Offset);
  MatchSignatures(engine_.database, engine_.window, engine_.hits);
}

void ZipScanningHook::PointAt(const std::uint8_t* data, std::size_t count, std::uint64_t offset) {
  // The window type detection and the matchers only read through Buffer.
  engine_.window.Buffer = const_cast<std::uint8_t*>(data);
  engine_.window.Count = static_cast<std::uint32_t>(count);
  engine_.window.WindowOffset = static_cast<std::uint32_t>(offset);
}

}  // namespace kv
