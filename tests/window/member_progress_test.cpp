// Status2's progress arithmetic, including the sizes a crafted header can give.

#include <gtest/gtest.h>

#include "ui/mainwindow/member_progress.h"

namespace kv {
namespace {

struct ProgressCase {
  int width;
  std::uint64_t bytesOut;
  std::uint32_t size;
  int fill;
  int percent;
};

TEST(MemberProgress, FillAndPercent) {
  const ProgressCase cases[] = {
      {100, 0, 1000, 0, 0},
      {100, 500, 1000, 50, 50},
      {100, 1000, 1000, 100, 100},
      {3, 1, 2, 2, 50},                   // 1.5 pixels round to 2
      {200, 999, 1000, 200, 99},          // 199.8 pixels round to 200
      {100, 1005, 1000, 100, 100},        // 100.5 percent is not above 100
      {100, 1011, 1000, 100, 99},         // above 100 is shown as 99
      {100, 1ull << 40, 1000, 100, 99},   // far above, no overflow
      {1000, 0xFFFFFFFEull, 0xFFFFFFFFu, 1000, 99},  // no 32-bit overflow
      {100, 0, 0, 100, 100},              // a member of size 0 is done at once
      {100, 5, 0, 100, 99},               // and bytes beyond it are "above 100"
      {0, 5, 10, 0, 50},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.bytesOut << "/" << c.size);
    EXPECT_EQ(MemberProgressFill(c.width, c.bytesOut, c.size), c.fill);
    EXPECT_EQ(MemberProgressPercent(c.bytesOut, c.size), c.percent);
  }
}

}  // namespace
}  // namespace kv
