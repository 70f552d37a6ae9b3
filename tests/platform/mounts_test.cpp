/*
 * Tests the parsing of mountinfo text into mount records and the queries that take those records:
 * which mount points are worth scanning, whether a path is a mount point, and which block device
 * lies behind one. Each test first calls ParseMountInfo and then hands its result to the query
 * functions, so every query check also depends on what the parser kept and how it decoded paths.
 */
#include <gtest/gtest.h>

#include "platform/mounts/mounts.h"

namespace kv {
namespace {

// Five well-formed mounts and one garbage line the parser must drop. The fourth path carries the
// escape "\040", which the test expects to be read as a space.
const char* kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:22 / /sys rw shared:2 master:1 - sysfs sysfs rw\n"
    "25 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
    "26 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
    "garbage line\n";

TEST(MountsTest, ParsesFieldsAndEscapes) {
  const auto mounts = ParseMountInfo(kMountInfo);
  // Five, not six: the garbage line yields no record.
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].Path, "/");
  EXPECT_EQ(mounts[0].Device, "/dev/sda1");
  // Index 3 is the vfat line, and its escaped path comes back with a real space.
  EXPECT_EQ(mounts[3].Path, "/media/usb stick");
  EXPECT_EQ(mounts[3].FileSystem, "vfat");
}

TEST(MountsTest, ScannableSkipsPseudoFileSystems) {
  // The proc and sysfs mounts are left out, while the disk, vfat and tmpfs mounts stay in the
  // order the text gives them.
  EXPECT_EQ(ScannableMountPoints(ParseMountInfo(kMountInfo)),
            (std::vector<std::string>{"/", "/media/usb stick", "/tmp"}));
}

TEST(MountsTest, MountPointsWithAndWithoutSlash) {
  const auto mounts = ParseMountInfo(kMountInfo);
  EXPECT_TRUE(IsMountPoint(mounts, "/"));
  // A trailing "/" on the asked path is ignored, but a folder below a mount point is not itself a
  // mount point.
  EXPECT_TRUE(IsMountPoint(mounts, "/tmp/"));
  EXPECT_FALSE(IsMountPoint(mounts, "/tmp/sub/"));
  EXPECT_FALSE(BlockDeviceOf(mounts, "/tmp/").has_value());  // tmpfs has no device
}

// A mount point written with a trailing "/" (plainly, or as an escaped "\057")
// is still found by its path, with or without the "/".
TEST(MountsTest, MountPointWrittenWithATrailingSlash) {
  for (const char* line : {"27 22 8:33 / /srv/data/ rw - ext4 /dev/sdc1 rw\n",
                           "27 22 8:33 / /srv/data\\057 rw - ext4 /dev/sdc1 rw\n"}) {
    const auto mounts = ParseMountInfo(line);
    ASSERT_EQ(mounts.size(), 1u) << line;
    // Either spelling of the trailing slash is stored without it.
    EXPECT_EQ(mounts[0].Path, "/srv/data");
    EXPECT_TRUE(IsMountPoint(mounts, "/srv/data"));
    EXPECT_TRUE(IsMountPoint(mounts, "/srv/data/"));
  }
}

// Reads the running machine's own mount table, so this check depends on the host and not on the
// sample text.
TEST(MountsTest, ThisMachineHasARoot) { EXPECT_TRUE(IsMountPoint(ReadMountPoints(), "/")); }

}  // namespace
}  // namespace kv
