/*
 * Writes whole buffers by repeating single write or pwrite calls until every byte has moved.
 * WriteAll advances through the descriptor's own position, optionally through a caller-supplied
 * step, while WriteAt writes at explicit offsets and reports both its count and its error; both
 * pick the error through StepFailure.
 */
#include "platform/files/file_writes.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/files/file_calls.h"

namespace kv {
namespace {

// The highest offset pwrite can address; WriteAt stops with file_too_large rather than go beyond
// it.
constexpr std::uint64_t kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

// Why a write step moved nothing. Without a reason from the system, nothing
// more fits.
std::error_code StepFailure(ssize_t written) {
  // errno is cleared before each step, so a nonzero value here came from that step.
  if (written < 0 && errno != 0) return {errno, std::generic_category()};
  return std::make_error_code(std::errc::no_space_on_device);
}

}  // namespace

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes, const WriteStep& step) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t written = step ? step(fd, bytes.data(), bytes.size()) : sys::Write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;  // a stand-in step may be interrupted too
    // A zero return would otherwise repeat forever on the same bytes, so it ends the loop as a
    // failure.
    if (written <= 0) return StepFailure(written);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TransferCount WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  TransferCount written;
  while (written.Count < bytes.size()) {
    const std::uint64_t at = offset + written.Count;
    // at < offset catches wraparound when the offset plus the count passes 2^64.
    if (at < offset || at > kLastOffset) {
      written.Error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    errno = 0;
    const ssize_t put =
        sys::PWrite(fd, bytes.data() + written.Count, bytes.size() - written.Count, static_cast<off_t>(at));
    if (put <= 0) {
      written.Error = StepFailure(put);
      break;
    }
    // The count grows before the next check, so a failure later still reports the bytes already
    // written.
    written.Count += static_cast<std::size_t>(put);
  }
  return written;
}

}  // namespace kv
