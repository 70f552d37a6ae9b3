/*
 * Hands a member's decoded bytes to the hook. ReadMemberWindows fills the caller's window from
 * archive_read_data and flushes it whenever it is full, when the data ends (as the Last window)
 * and when decoding fails (with what came before). Delivery keeps the running output offset and
 * the First flag across flushes, and cuts each window at the member limit and the shared budget.
 */
#include "formats/archive/archive_windows.h"

#include <cerrno>

#include <archive.h>

namespace kv {
namespace {

class Delivery {
 public:
  Delivery(const ArchiveReadOptions& options, std::uint64_t declaredSize, ZipWindowHook& hook,
           const std::uint8_t* window)
      : options_(options), declared_(declaredSize), hook_(hook), window_(window) {}

  // Ok to go on, or the status that ends the member.
  ArchiveStatus Deliver(std::size_t count, bool last) {
    std::uint64_t allowed = count;
    // With MemberLimit 100, 90 bytes out and count 64, room is 10 and only 10 bytes go out. The
    // window is not Last, and Limit follows.
    const std::uint64_t room = options_.MemberLimit > out_ ? options_.MemberLimit - out_ : 0;
    if (allowed > room) allowed = room;
    if (options_.Budget != nullptr) allowed = options_.Budget->Take(allowed);
    const bool cut = allowed < count;
    // When nothing at all is allowed, the hook gets no window.
    if (cut && allowed == 0) return ArchiveStatus::Limit;

    ZipWindow window;
    window.Data = window_;
    window.Count = static_cast<std::size_t>(allowed);
    window.Offset = out_;
    window.First = first_;
    window.Last = last && !cut;
    window.UncompressedSize = declared_;
    first_ = false;
    out_ += allowed;
    const bool goOn = hook_.FlushWindow(window);
    // A cut window still reaches the hook before Limit ends the member.
    if (cut) return ArchiveStatus::Limit;
    return goOn ? ArchiveStatus::Ok : ArchiveStatus::Stopped;
  }

 private:
  const ArchiveReadOptions& options_;
  std::uint64_t declared_;
  ZipWindowHook& hook_;
  const std::uint8_t* window_;
  std::uint64_t out_ = 0;
  bool first_ = true;
};

}  // namespace

MemberWindowsResult ReadMemberWindows(archive* a, const ArchiveReadOptions& options, std::uint64_t declaredSize,
                                      std::uint8_t* window, ZipWindowHook& hook) {
  const std::size_t windowSize = options.WindowSize;
  Delivery delivery(options, declaredSize, hook, window);

  std::size_t filled = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, window + filled, windowSize - filled);
    if (got < 0) {
      // What was decoded before the failure still counts.
      if (filled > 0) {
        const ArchiveStatus status = delivery.Deliver(filled, false);
        if (status != ArchiveStatus::Ok) return {status, 0};
      }
      // A warning is not fatal: the bytes decoded before it have gone out, and reading goes on
      // into an empty window.
      if (got == ARCHIVE_WARN) {
        filled = 0;
        continue;
      }
      return {ArchiveStatus::Damaged, static_cast<int>(got)};
    }
    // End of data: whatever is left, even 0 bytes, goes out as the Last window.
    if (got == 0) return {delivery.Deliver(filled, true), 0};
    filled += static_cast<std::size_t>(got);
    if (filled == windowSize) {
      const ArchiveStatus status = delivery.Deliver(filled, false);
      if (status != ArchiveStatus::Ok) return {status, 0};
      filled = 0;
    }
  }
}

}  // namespace kv
