#pragma once
// Which bytes of a file the matcher sees: the head, followed to the entry point
// of a DOS executable or along a jump at the start, and on request the tail.

#include <cstdint>

#include "engine/file_handle.h"
#include "engine/match_window.h"

namespace kv {

inline constexpr std::uint32_t kInitialStepBudget = 20;

// Gives the window its buffer of `size` bytes and empties it.
void SetMatchWindow(MatchWindow& window, std::uint32_t size, std::uint8_t* buffer);

// Reads the first window of `file` (positioned at its start) and follows its
// entry point. The caller sets ScanEnd to the file size first; an executable
// replaces it by its image size. The window keeps `file` for ReadFileTail.
// A first read that fails leaves the window empty.
void ReadFileHead(MatchWindow& window, FileHandle& file);

// Reads the last WindowSize bytes of the file or image, by ScanEnd; an empty
// window when it is smaller than that or cannot be read.
void ReadFileTail(MatchWindow& window);

// Classifies the bytes already in the window (a member's first decoded window)
// and returns where execution would begin, which may be negative.
std::int32_t DetectWindowType(MatchWindow& window);

}  // namespace kv
