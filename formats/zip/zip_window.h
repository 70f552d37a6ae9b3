#pragma once
// What the ZIP reader hands out while it decodes a member: one window of
// decoded bytes at a time, to a hook chosen by the caller. The scanner's hook
// runs the matcher over chosen windows; the writing hook (zip_writing_hook.h)
// puts every window into a file.

#include <cstddef>
#include <cstdint>

namespace kv {

// The designed sizes: the decode window (no window holds more decoded bytes
// than the entry's WindowSize, this by default) and the blocks the compressed
// bytes are read in. Tests choose others to split records and windows
// across reads.
inline constexpr std::size_t kZipWindowSize = 32768;
inline constexpr std::size_t kZipInputBlockSize = 32768;

struct ZipWindow {
  // The new decoded bytes. Only [Data, Data + Count) belongs to the member;
  // the rest of the window buffer is left over from earlier windows (or zero).
  const std::uint8_t* Data = nullptr;
  std::size_t Count = 0;  // 0 .. the window size; the final window may be empty
  // Offset of Data[0] in the member's decoded bytes. The windows of one member
  // come in order and without gaps: each Offset is the previous Offset + Count.
  std::uint64_t Offset = 0;
  bool First = false;  // the member's first window
  // The decoder reached the member's end with this window. A deflated member
  // ends with a window of what is left, empty when the output filled the last
  // full window. A member that is cut, stopped or broken has no Last window.
  bool Last = false;
  // The member's size as the central directory gives it (ZIP64 numbers
  // included). Nothing checks it
  // against the decoded bytes: a member may deliver more or fewer. The
  // scanner's end-of-member match is the window where Offset + Count reaches
  // this size, which a member whose sizes disagree never has.
  std::uint64_t UncompressedSize = 0;
};

// The window hook. One object serves one member or a whole archive; the reader
// calls it once per decoded window and once at the member's end.
//
// A scanning hook takes the member's entry offset from the first window (the
// window type detection of the file window reader). That offset can be
// negative (a backward jump at the member's start) and would then point before
// the first window: the hook chooses whether to match from the window start or
// to leave the entry pass out; it must never form a pointer before Data.
class ZipWindowHook {
 public:
  virtual ~ZipWindowHook() = default;

  // Returns false to stop the member: no further window follows, and the
  // extraction reports ZipExtractResult::Stopped.
  virtual bool FlushWindow(const ZipWindow& window) = 0;

  // Called once at the end of every extraction, whatever its outcome (also
  // when no window came). Returns false when the hook failed to finish its
  // work; the extraction then reports ZipExtractResult::Stopped unless it already
  // failed otherwise.
  virtual bool EndMember() { return true; }
};

}  // namespace kv
