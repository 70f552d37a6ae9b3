#pragma once
// Writing whole buffers. A write may move fewer bytes than asked (a signal, a
// pipe, a nearly full disk); these go on until everything is written and
// report the first failure, so a caller never takes a cut file for a whole one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/files/file_reads.h"

namespace kv {

// One write(2): the bytes written, or -1 with errno. Tests put a stand-in in
// its place to make a disk fill up part-way through a file.
using WriteStep = std::function<ssize_t(int fd, const void* data, std::size_t count)>;

// Writes all of `bytes` at the descriptor's position, through `step` when one
// is given. Empty when everything was written; otherwise the system's reason
// (no_space_on_device when a write moved nothing without saying why: nothing
// more fits).
[[nodiscard]] std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes, const WriteStep& step = {});
[[nodiscard]] std::error_code WriteAll(int fd, std::string_view bytes);

// Writes `bytes` at `offset` without moving the descriptor's position; the
// count tells how far it came when it failed.
TransferCount WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace kv
