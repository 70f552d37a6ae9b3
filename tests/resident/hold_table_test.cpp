#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "resident/holds/hold_table.h"

namespace kv {
namespace {

TEST(HoldTable, HoldsCountPerProcess) {
  HoldTable holds;
  const pid_t self = ::getpid();
  holds.Hold(self);
  holds.Hold(self);
  holds.Release(self);
  EXPECT_TRUE(holds.Holds(self));
  holds.Release(self);
  EXPECT_FALSE(holds.Holds(self));
  // A release without a hold gives nobody anything (no negative count).
  holds.Release(self);
  holds.Hold(self);
  EXPECT_TRUE(holds.Holds(self));
  EXPECT_FALSE(holds.Holds(self + 1));
}

TEST(HoldTable, AProcessThatIsGoneGainsNothingAndAnEndedOneLosesItsHold) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  HoldTable holds;
  holds.Hold(child);  // still a zombie: its pidfd opens
  ASSERT_TRUE(holds.Holds(child));
  ASSERT_EQ(holds.Watched().size(), 1u);
  ::waitpid(child, nullptr, 0);
  holds.Hold(child);  // reaped: nothing to watch, nothing held anew
  holds.Ended(child);
  EXPECT_FALSE(holds.Holds(child));
  holds.Hold(child);
  EXPECT_FALSE(holds.Holds(child));
}

}  // namespace
}  // namespace kv
