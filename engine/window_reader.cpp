// Filling the match window from a file.
//
// A DOS executable starts with "MZ" (or "ZM"); its header gives, as 16-bit
// words, the image size in 512-byte pages (offset 4), the header size in
// paragraphs (8), and the initial ip (20) and cs (22). All of them lie in the
// first 28 bytes, so they are read from the header copy, whose bytes past a
// short window are zero.
//
// From the entry point (or the first byte of any other file) the reader
// follows E9/E8 (near jump and call, 16-bit displacement, only when the whole
// image is in the window), EA (far jump, 32-bit target) and passes over "M"
// bytes, within a budget of steps. An opcode whose operand lies beyond the
// window's bytes is not followed.

#include "engine/window_reader.h"

#include <limits>

#include <algorithm>

#include "engine/little_endian.h"

namespace kv {

namespace {

constexpr std::uint8_t kNearJump = 0xE9;
constexpr std::uint8_t kNearCall = 0xE8;
constexpr std::uint8_t kFarJump = 0xEA;
constexpr std::uint8_t kLetterM = 0x4D;
constexpr std::uint32_t kPageSize = 512;
constexpr std::uint32_t kArchiveMarkOffset = 30;

void KeepHeaderCopy(MatchWindow& window) {
  window.HeaderCopy.fill(0);
  const std::uint32_t count = std::min(window.Count, kHeaderCopySize);
  std::copy_n(window.Buffer, count, window.HeaderCopy.begin());
}

bool HasExecutableHeader(const MatchWindow& window) {
  if (window.Count < 2) return false;
  const std::uint8_t first = window.Buffer[0];
  const std::uint8_t second = window.Buffer[1];
  return (first == 'M' && second == 'Z') || (first == 'Z' && second == 'M');
}

// Sets the class, the program mode, the entry offset and the image size.
void ReadExecutableHeader(MatchWindow& window) {
  const std::uint8_t* header = window.HeaderCopy.data();
  const std::uint32_t pages = ReadLe16(header + 4);
  const std::uint32_t headerParagraphs = ReadLe16(header + 8);
  const std::uint32_t ip = ReadLe16(header + 20);
  const std::uint32_t cs = ReadLe16(header + 22);
  window.WindowClass = kClassProgram;
  window.ProgramMode = true;
  window.EntryOffset = ((ip / 16 + cs + headerParagraphs) % 65536) * 16 + ip % 16;
  window.ScanEnd = pages * kPageSize;
}

// The near jump's target: relative to the byte after its 3 bytes, the
// displacement read as a signed 16-bit number.
std::int32_t NearJumpDistance(std::uint16_t displacement) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(displacement + 3));
}

// Moves the window to `target` in the file. False when the reader has to stop.
// A target before the start of the file (a backward jump past it, or a far
// jump whose 32-bit operand reads as negative) cannot be positioned to: the
// reader stops with the window it has, so a file cannot hide its head that way.
bool MoveWindow(MatchWindow& window, std::int64_t target) {
  if (target < 0 || target > std::numeric_limits<std::int32_t>::max()) return false;
  window.WindowOffset = static_cast<std::uint32_t>(target);
  window.EntryOffset = static_cast<std::uint32_t>(target);
  // Emptied first: once the offset has moved, the old bytes would be matched
  // (and a finding reported) as if they stood at the new place.
  window.Count = 0;
  if (window.File == nullptr || !window.File->SeekTo(static_cast<std::uint64_t>(target))) return false;
  const auto got = window.File->Read(window.Buffer, window.WindowSize);
  if (!got) return false;
  if (*got == 0) {
    window.EndReached = true;
    return false;
  }
  window.Count = static_cast<std::uint32_t>(*got);
  return true;
}

void FollowEntryPoint(MatchWindow& window, std::uint32_t position) {
  for (;;) {
    if (window.StepBudget == 0 || --window.StepBudget == 0) return;
    if (position >= window.Count) return;
    const std::uint8_t* at = window.Buffer + position;
    const std::uint32_t operandBytes = window.Count - position - 1;
    std::int64_t target;
    switch (*at) {
      case kNearJump:
      case kNearCall: {
        if (operandBytes < 2) return;
        const std::uint16_t displacement = ReadLe16(at + 1);
        if (displacement == 0) return;
        window.ProgramMode = true;
        // Only an image wholly in the window is followed along relative jumps.
        if (!window.EndReached) return;
        target = std::int64_t{window.WindowOffset} + position + NearJumpDistance(displacement);
        break;
      }
      case kFarJump:
        if (operandBytes < 4) return;
        window.ProgramMode = true;
        target = static_cast<std::int32_t>(ReadLe32(at + 1) + 5);
        break;
      case kLetterM:
        window.ProgramMode = true;
        ++position;
        continue;
      default:
        return;
    }
    if (!MoveWindow(window, target)) return;
    position = 0;
  }
}

}  // namespace

void SetMatchWindow(MatchWindow& window, std::uint32_t size, std::uint8_t* buffer) {
  window.Buffer = buffer;
  window.WindowSize = size;
  window.Count = 0;
}

void ReadFileHead(MatchWindow& window, FileHandle& file) {
  window.File = &file;
  window.WindowOffset = 0;
  window.EntryOffset = 0;
  window.EndReached = false;
  window.ProgramMode = false;
  window.StepBudget = kInitialStepBudget;
  // Emptied first: a failed read must not leave the previous file's bytes to
  // be matched and reported under this file's name, nor its archive mark.
  window.Count = 0;
  window.ArchiveMark = 0;

  const auto got = file.Read(window.Buffer, window.WindowSize);
  if (!got) return;
  window.Count = static_cast<std::uint32_t>(*got);
  if (window.Count == 0) {
    window.EndReached = true;
    return;
  }
  if (window.Count < window.WindowSize) window.EndReached = true;
  window.ArchiveMark =
      window.Count >= kArchiveMarkOffset + 2 ? ReadLe16(window.Buffer + kArchiveMarkOffset) : 0;
  KeepHeaderCopy(window);

  if (!HasExecutableHeader(window)) {
    window.WindowClass = kClassFile;
    FollowEntryPoint(window, 0);
    return;
  }
  ReadExecutableHeader(window);
  if (window.EntryOffset > window.ScanEnd) return;
  if (window.ScanEnd > window.Count) {
    if (MoveWindow(window, window.EntryOffset)) FollowEntryPoint(window, 0);
    return;
  }
  window.EndReached = true;
  FollowEntryPoint(window, window.EntryOffset);
}

void ReadFileTail(MatchWindow& window) {
  window.Count = 0;
  if (window.ScanEnd < window.WindowSize) return;
  window.WindowOffset = window.ScanEnd - window.WindowSize;
  window.EntryOffset = window.WindowOffset;
  if (window.File == nullptr || !window.File->SeekTo(window.WindowOffset)) return;
  const auto got = window.File->Read(window.Buffer, window.WindowSize);
  if (got) window.Count = static_cast<std::uint32_t>(*got);
}

std::int32_t DetectWindowType(MatchWindow& window) {
  window.EntryOffset = 0;
  window.WindowOffset = 0;
  window.ProgramMode = false;
  // A window without a buffer holds nothing, whatever its count says.
  if (window.Buffer == nullptr) {
    window.HeaderCopy.fill(0);
    window.WindowClass = kClassFile;
    return 0;
  }
  KeepHeaderCopy(window);
  if (HasExecutableHeader(window)) {
    ReadExecutableHeader(window);
    return static_cast<std::int32_t>(window.EntryOffset);
  }
  window.WindowClass = kClassFile;

  // The "M" bytes are passed over up to the window's end; a window of nothing
  // but "M" bytes starts like a program and gives 0.
  std::uint32_t position = 0;
  while (position < window.Count && window.Buffer[position] == kLetterM) {
    window.ProgramMode = true;
    ++position;
  }
  if (position >= window.Count) return 0;
  const std::uint8_t* at = window.Buffer + position;
  const std::uint32_t operandBytes = window.Count - position - 1;
  switch (*at) {
    case kNearJump:
    case kNearCall: {
      if (operandBytes < 2) return 0;
      const std::uint16_t displacement = ReadLe16(at + 1);
      if (displacement == 0) return 0;
      window.ProgramMode = true;
      return static_cast<std::int32_t>(position) + NearJumpDistance(displacement);
    }
    case kFarJump:
      if (operandBytes < 4) return 0;
      window.ProgramMode = true;
      return static_cast<std::int32_t>(ReadLe32(at + 1) + 5);
    default:
      return 0;
  }
}

}  // namespace kv
