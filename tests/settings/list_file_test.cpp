#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session/settings/list_file.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using namespace std::string_literals;
using test::ScratchFolder;
using Entries = std::vector<std::string>;

TEST(ReadListFile, AnyLineEndAndBlankLinesKept) {
  struct Case {
    std::string bytes;
    Entries expected;
  };
  const Case cases[] = {
      {"/a/\r\n/b/\r\n", {"/a/", "/b/"}},
      {"/a/\n/b/", {"/a/", "/b/"}},
      {"/a/\r/b/\r", {"/a/", "/b/"}},
      {"/a/\r\n\r\n/b/\n\n", {"/a/", "", "/b/", ""}},
      {"\r\n", {""}},
      {"/a/\r\r\n/b/", {"/a/", "", "/b/"}},
      {" /a b/ \r\n", {" /a b/ "}},
      {"", {}},
      {"/a/\r\n/b\0/c/\r\n/d/\r\n"s, {"/a/", "/b"}},  // the list ends at a NUL byte
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("List.cfg", c.bytes);
    EXPECT_EQ(ReadListFile(folder / "List.cfg"), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(ReadListFile, UnreadableGivesNothing) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "List.cfg");
  EXPECT_EQ(ReadListFile(folder / "missing.cfg"), std::nullopt);
  EXPECT_EQ(ReadListFile(folder / "List.cfg"), std::nullopt);
}

TEST(WriteListFile, WritesCrLfAndReadsBackInOrder) {
  ScratchFolder folder;
  const Entries entries = {"/home/u/", "", "/", "/tmp/file.doc", ""};

  ASSERT_TRUE(WriteListFile(folder / "List.cfg", entries).Ok());

  EXPECT_EQ(folder.Read("List.cfg"), "/home/u/\r\n\r\n/\r\n/tmp/file.doc\r\n\r\n");
  EXPECT_EQ(ReadListFile(folder / "List.cfg"), entries);

  ASSERT_TRUE(WriteListFile(folder / "List.cfg", {}).Ok());
  EXPECT_EQ(folder.Read("List.cfg"), "");
}

TEST(WriteListFile, EntryWithALineBreakIsRefused) {
  for (const std::string& bad : {"/a\n/b/"s, "/a\r/"s, "/a\0/b"s}) {
    ScratchFolder folder;
    folder.Write("auto.cfg", "/old/\r\n");

    const WriteStatus status = WriteListFile(folder / "auto.cfg", {"/fine/", bad});

    EXPECT_EQ(status.Error, std::errc::invalid_argument) << testing::PrintToString(bad);
    EXPECT_EQ(folder.Read("auto.cfg"), "/old/\r\n");
  }
}

}  // namespace
}  // namespace kv
