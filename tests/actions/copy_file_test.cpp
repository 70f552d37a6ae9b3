// CopyFileTo: whole copies in 8193-byte blocks, the source refused as its own
// destination whatever it is called there, nothing in the destination ever
// replaced, and no partial copy left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

TEST_F(CopyFileTest, CopiesWholeFiles) {
  // Empty, exactly one block, and blocks plus a tail.
  for (const std::size_t size : {std::size_t{0}, kCopyBlockSize, 3 * kCopyBlockSize + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = PatternBytes(size);
    const std::string name = "A" + std::to_string(size) + ".EXE";
    WriteFile(from + name, bytes);
    const CopyOutcome copy = CopyFileTo(from + name, to);
    EXPECT_EQ(copy.Result, CopyResult::Copied);
    EXPECT_EQ(copy.Target, to + name);
    EXPECT_EQ(ReadFile(to + name), bytes);
    EXPECT_EQ(ReadFile(from + name), bytes);
  }
}

// Whatever has the name already (an earlier copy, another infected file of
// the same name, a link, a folder) stays as it was: the copy is numbered.
TEST_F(CopyFileTest, NeverReplacesAnythingAndNumbersTheCopy) {
  const std::string bytes = PatternBytes(3 * kCopyBlockSize);
  WriteFile(from + "A.EXE", bytes);
  WriteFile(scratch / "elsewhere", "keep me");
  WriteFile(to + "A.EXE", std::string(4 * kCopyBlockSize, 'x'));
  ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), (to + "A.EXE.001").c_str()), 0);
  ASSERT_EQ(::mkdir((to + "A.EXE.002").c_str(), 0755), 0);

  const char* const expected[] = {"A.EXE.003", "A.EXE.004"};
  for (const char* name : expected) {
    const CopyOutcome copy = CopyFileTo(from + "A.EXE", to);
    EXPECT_EQ(copy.Result, CopyResult::Copied);
    EXPECT_EQ(copy.Target, to + name);
    EXPECT_EQ(ReadFile(to + name), bytes);
  }
  EXPECT_EQ(ReadFile(to + "A.EXE"), std::string(4 * kCopyBlockSize, 'x'));
  EXPECT_EQ(ReadFile(scratch / "elsewhere"), "keep me");
  EXPECT_TRUE(std::filesystem::is_directory(to + "A.EXE.002"));
  EXPECT_TRUE(std::filesystem::is_empty(to + "A.EXE.002"));
}

TEST_F(CopyFileTest, NoFreeNameLeftIsAFailureThatLeavesNothing) {
  WriteFile(from + "A", "virus");
  WriteFile(to + "A", "first");
  for (int number = 1; number <= kMaxCopyNumber; ++number) WriteFile(to + NumberedName("A", number), "taken");
  const CopyOutcome copy = CopyFileTo(from + "A", to);
  EXPECT_EQ(copy.Result, CopyResult::Failed);
  EXPECT_TRUE(copy.Target.empty());
  EXPECT_NE(copy.Problem.find("A.999"), std::string::npos) << copy.Problem;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to), {}), kMaxCopyNumber + 1);
}

TEST_F(CopyFileTest, TheSourceIsNeverItsOwnDestination) {
  const std::string bytes = PatternBytes(20000);
  WriteFile(from + "A.EXE", bytes);
  // The folder it is in, by another spelling of the folder...
  EXPECT_EQ(CopyFileTo(from + "A.EXE", from).Result, CopyResult::SameFile);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", scratch / "to/../from/").Result, CopyResult::SameFile);
  // ...and a hard link to it under the same name elsewhere.
  ASSERT_EQ(::link((from + "A.EXE").c_str(), (to + "A.EXE").c_str()), 0);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", to).Result, CopyResult::SameFile);
  EXPECT_EQ(ReadFile(from + "A.EXE"), bytes);
  EXPECT_FALSE(Exists(from + "A.EXE.001"));
  EXPECT_FALSE(Exists(to + "A.EXE.001"));
}

TEST_F(CopyFileTest, ASymlinkInTheWayIsNotFollowed) {
  WriteFile(from + "A.EXE", "virus");
  WriteFile(scratch / "elsewhere", "keep me");
  ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), (to + "A.EXE").c_str()), 0);
  EXPECT_EQ(CopyFileTo(from + "A.EXE", to).Target, to + "A.EXE.001");
  EXPECT_EQ(ReadFile(scratch / "elsewhere"), "keep me");

  // Not even one that leads back to the source.
  ASSERT_EQ(::symlink((from + "B.EXE").c_str(), (to + "B.EXE").c_str()), 0);
  WriteFile(from + "B.EXE", "source");
  EXPECT_EQ(CopyFileTo(from + "B.EXE", to).Target, to + "B.EXE.001");
  EXPECT_EQ(ReadFile(from + "B.EXE"), "source");
  EXPECT_EQ(ReadFile(to + "B.EXE.001"), "source");
}

TEST_F(CopyFileTest, WhatCannotBeOpenedOrCreatedGivesOne) {
  WriteFile(from + "A.EXE", "virus");
  ASSERT_EQ(::mkfifo((from + "PIPE").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((from + "DIR.EXE").c_str(), 0755), 0);

  for (const auto& [source, folder] : {std::pair{from + "MISSING.EXE", to}, {from + "A.EXE", scratch / "no-such-folder/"},
                                       {from + "PIPE", to} /* returns at once, never blocks */, {from + "DIR.EXE", to}}) {
    SCOPED_TRACE(source + " into " + folder);
    const CopyOutcome copy = CopyFileTo(source, folder);
    EXPECT_EQ(copy.Result, CopyResult::Failed);
    EXPECT_FALSE(copy.Problem.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(to));
}

TEST_F(CopyFileTest, AWriteThatFailsHalfWayLeavesNoPartialCopy) {
  const std::string bytes = PatternBytes(2 * kCopyBlockSize);
  WriteFile(from + "A.EXE", bytes);
  {
    // The second and last block stops short at the limit.
    FileSizeLimit limit(kCopyBlockSize + 100);
    EXPECT_EQ(CopyFileTo(from + "A.EXE", to).Result, CopyResult::Failed);
  }
  EXPECT_TRUE(std::filesystem::is_empty(to));
  EXPECT_EQ(ReadFile(from + "A.EXE"), bytes);
}

}  // namespace
}  // namespace kv::test
