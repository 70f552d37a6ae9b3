#include "ui/mainwindow/member_progress.h"

namespace kv {

int MemberProgressFill(int width, std::uint64_t bytesOut, std::uint32_t size) {
  if (width <= 0) return 0;
  if (size == 0 || bytesOut >= size) return width;
  // bytesOut < size < 2^32 and width < 2^31, so the product fits in 64 bits.
  const std::uint64_t scaled = static_cast<std::uint64_t>(width) * bytesOut;
  return static_cast<int>((scaled + size / 2) / size);
}

int MemberProgressPercent(std::uint64_t bytesOut, std::uint32_t size) {
  if (size == 0) return bytesOut == 0 ? 100 : 99;
  if (bytesOut / size >= 2) return 99;  // far above 100, and bytesOut x 100 might overflow
  const std::uint64_t percent = bytesOut * 100 / size;
  return percent > 100 ? 99 : static_cast<int>(percent);
}

}  // namespace kv
