/*
 * Checks ReadListFile and WriteListFile against files in a scratch folder. Reading splits lines at
 * CR LF, LF or a lone CR and keeps blank lines and spaces. What is not a list gives an error and
 * no entries, and lines longer than kMaxListEntry are skipped with their line numbers recorded.
 * Writing ends each entry with CR LF and refuses the whole list when any entry holds a line break
 * or NUL, leaving the old file as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
  // A final line end adds no empty entry, so an empty file gives no entries and "\r\n" gives one
  // blank entry; in "\r\r\n" the lone CR ends a line and the CR LF ends the blank one after it.
  const Case cases[] = {
      {"/a/\r\n/b/\r\n", {"/a/", "/b/"}},
      {"/a/\n/b/", {"/a/", "/b/"}},
      {"/a/\r/b/\r", {"/a/", "/b/"}},
      {"/a/\r\n\r\n/b/\n\n", {"/a/", "", "/b/", ""}},
      {"\r\n", {""}},
      {"/a/\r\r\n/b/", {"/a/", "", "/b/"}},
      {" /a b/ \r\n", {" /a b/ "}},
      {"", {}},
      {"/a/\r", {"/a/"}},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    folder.Write("List.cfg", c.bytes);
    const ListFileContents read = ReadListFile(folder / "List.cfg");
    EXPECT_TRUE(read.Ok()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(read.Entries, c.expected) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(read.LongLines.empty());
  }
}

TEST(ReadListFile, WhatIsNoListGivesItsReasonAndNoEntries) {
  struct Case {
    const char* name;
    std::function<void(ScratchFolder&)> make;
    std::error_code expected;
    // The limit defaults to the whole file; the last case caps it at 10 bytes for a 15-byte file.
    std::uint64_t limit = kWholeFileLimit;
  };
  const Case cases[] = {
      {"missing", [](ScratchFolder&) {}, std::make_error_code(std::errc::no_such_file_or_directory)},
      {"a folder", [](ScratchFolder& f) { std::filesystem::create_directory(f / "List.cfg"); },
       std::make_error_code(std::errc::is_a_directory)},
      // Everything before the NUL byte would pass for the whole list.
      {"a NUL byte", [](ScratchFolder& f) { f.Write("List.cfg", "/a/\r\n/b\0/c/\r\n"s); }, ListFileError::NulByte},
      {"a NUL byte past the first chunk",
       [](ScratchFolder& f) { f.Write("List.cfg", std::string(70000, 'a') + "\r\n\0"s); }, ListFileError::NulByte},
      {"over the limit", [](ScratchFolder& f) { f.Write("List.cfg", "/a/\r\n/b/\r\n/c/\r\n"); },
       std::make_error_code(std::errc::file_too_large), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    c.make(folder);
    const ListFileContents read = ReadListFile(folder / "List.cfg", c.limit);
    EXPECT_EQ(read.Error, c.expected) << read.Error.message();
    EXPECT_TRUE(read.Entries.empty());
  }
}

TEST(ReadListFile, LinesLongerThanAPathAreSkippedAndNamed) {
  // A line of exactly kMaxListEntry characters is kept, and one character more is skipped.
  const std::string longest(kMaxListEntry, 'p');
  ScratchFolder folder;
  // A line over the limit, one far over it across many read chunks, and
  // ends of every kind around them.
  folder.Write("List.cfg", "/a/\r\n" + longest + "x\r\n" + longest + "\n" + std::string(3 << 20, 'q') +
                               "\r/b/\r\n" + longest + "yy");
  const ListFileContents read = ReadListFile(folder / "List.cfg");
  ASSERT_TRUE(read.Ok());
  EXPECT_EQ(read.Entries, (Entries{"/a/", longest, "/b/"}));
  EXPECT_EQ(read.LongLines, (std::vector<std::size_t>{2, 4, 6}));
}

TEST(WriteListFile, WritesCrLfAndReadsBackInOrder) {
  ScratchFolder folder;
  // Blank entries are kept, and the last entry also ends with CR LF; writing an empty list then
  // leaves an empty file.
  const Entries entries = {"/home/u/", "", "/", "/tmp/file.doc", ""};

  ASSERT_TRUE(WriteListFile(folder / "List.cfg", entries).Ok());

  EXPECT_EQ(folder.Read("List.cfg"), "/home/u/\r\n\r\n/\r\n/tmp/file.doc\r\n\r\n");
  EXPECT_EQ(ReadListFile(folder / "List.cfg").Entries, entries);

  ASSERT_TRUE(WriteListFile(folder / "List.cfg", {}).Ok());
  EXPECT_EQ(folder.Read("List.cfg"), "");
}

TEST(WriteListFile, EntryWithALineBreakIsRefused) {
  // The "s" suffix keeps the NUL inside the third string.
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
