// CopyFileTo: whole copies in 8193-byte blocks, the source refused as its own
// destination whatever it is called there, and no partial copy left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/copy_file.h"
#include "tests/actions/action_test_support.h"

namespace kv::test {
namespace {

// The numbers of CopyResult, pinned here: the header names this test as the
// one place that relies on them.
static_assert(static_cast<int>(CopyResult::Copied) == 0 && static_cast<int>(CopyResult::SameFile) == -1 &&
              static_cast<int>(CopyResult::Failed) == 1);

class CopyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(from.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(to.c_str(), 0755), 0);
  }

  ScratchFolder scratch;
  const std::string from = scratch / "from/";
  const std::string to = scratch / "to/";
};

TEST_F(CopyFileTest, CopiesWholeFilesAndOverwritesAnOlderCopy) {
  // Empty, exactly one block, and blocks plus a tail.
  for (const std::size_t size : {std::size_t{0}, kCopyBlockSize, 3 * kCopyBlockSize + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = PatternBytes(size);
    WriteFile(from + "A.EXE", bytes);
    WriteFile(to + "A.EXE", std::string(4 * kCopyBlockSize, 'x'));  // longer: must be cut
    EXPECT_EQ(CopyFileTo(from + "A.EXE", to), CopyResult::Copied);
    EXPECT_EQ(ReadFile(to + "A.EXE"), bytes);
    EXPECT_EQ(ReadFile(from + "A.EXE"), bytes);
  }
}

TEST_F(CopyFileTest, TheSourceIsNeverItsOwnDestination) {
  const std::string bytes = PatternBytes(20000);
  WriteFile(from + "A.EXE", bytes);
  // The folder it is in, by another spelling of the folder...
  EXPECT_EQ(CopyFileTo(from + "A.EXE", from), CopyResult::SameFile);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", scratch / "to/../from/"), CopyResult::SameFile);
  // ...and a hard link to it under the same name elsewhere.
  ASSERT_EQ(::link((from + "A.EXE").c_str(), (to + "A.EXE").c_str()), 0);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", to), CopyResult::SameFile);
  EXPECT_EQ(ReadFile(from + "A.EXE"), bytes);
}

TEST_F(CopyFileTest, ASymlinkInTheWayIsNotFollowed) {
  WriteFile(from + "A.EXE", "virus");
  WriteFile(scratch / "elsewhere", "keep me");
  ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), (to + "A.EXE").c_str()), 0);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", to), CopyResult::Failed);
  EXPECT_EQ(ReadFile(scratch / "elsewhere"), "keep me");

  // Not even one that leads back to the source.
  ASSERT_EQ(::symlink((from + "B.EXE").c_str(), (to + "B.EXE").c_str()), 0);
  WriteFile(from + "B.EXE", "source");
  EXPECT_EQ(CopyFileTo(from + "B.EXE", to), CopyResult::Failed);
  EXPECT_EQ(ReadFile(from + "B.EXE"), "source");
}

TEST_F(CopyFileTest, WhatCannotBeOpenedOrCreatedGivesOne) {
  WriteFile(from + "A.EXE", "virus");
  ASSERT_EQ(::mkfifo((from + "PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((to + "DIR.EXE").c_str(), 0755), 0);
  WriteFile(from + "DIR.EXE", "virus");

  EXPECT_EQ(CopyFileTo(from + "MISSING.EXE", to), CopyResult::Failed);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", scratch / "no-such-folder/"), CopyResult::Failed);
  EXPECT_EQ(CopyFileTo(from + "PIPE", to), CopyResult::Failed);  // returns at once, never blocks
  EXPECT_EQ(CopyFileTo(from + "DIR.EXE", to), CopyResult::Failed);
  EXPECT_FALSE(Exists(to + "A.EXE"));
  EXPECT_FALSE(Exists(to + "PIPE"));
}

TEST_F(CopyFileTest, AWriteThatFailsHalfWayLeavesNoPartialCopy) {
  const std::string bytes = PatternBytes(2 * kCopyBlockSize);
  WriteFile(from + "A.EXE", bytes);
  {
    // The second and last block stops short at the limit.
    FileSizeLimit limit(kCopyBlockSize + 100);
    EXPECT_EQ(CopyFileTo(from + "A.EXE", to), CopyResult::Failed);
  }
  EXPECT_FALSE(Exists(to + "A.EXE"));
  EXPECT_EQ(ReadFile(from + "A.EXE"), bytes);
}

}  // namespace
}  // namespace kv::test
