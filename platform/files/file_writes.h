#pragma once
// Writing whole buffers. A write may move fewer bytes than asked (a signal, a
// pipe, a nearly full disk); these go on until everything is written and
// report the first failure, so a caller never takes a cut file for a whole one.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/files/file_reads.h"

namespace kv {

// Writes all of `bytes` at the descriptor's position. Empty when everything
// was written; otherwise the system's reason (io_error when a write moved
// nothing without saying why).
[[nodiscard]] std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes);
[[nodiscard]] std::error_code WriteAll(int fd, std::string_view bytes);

// Writes `bytes` at `offset` without moving the descriptor's position; the
// count tells how far it came when it failed.
TransferCount WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes);

}  // namespace kv
