// Opening an archive and walking its members: finding the end record, the
// statuses of broken archives, and the directory walk.

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "formats/zip/zip_reader.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

// Builds a valid archive holding one stored five-byte member and the given archive comment; the
// open cases vary only the comment's length.
Bytes OneMemberArchive(const std::string& comment) {
  ZipWriter writer;
  writer.AddStored("a.com", ToBytes("hello"));
  writer.Comment = comment;
  return writer.Build();
}

// One row of the open table: a label for SCOPED_TRACE, a builder run separately for each case, and
// the status ZipOpen must leave in the entry.
struct OpenCase {
  const char* what;
  std::function<Bytes()> build;
  ZipStatus status;
};

TEST(ZipOpen, StatusOfEachKindOfFile) {
  // The 22-byte end record alone is TooSmall, while 23 junk bytes pass the size check and fail the
  // signature search. Comments of 2026 and 2027 bytes bracket the searched tail: 22 + 2026 = 2048
  // bytes still finds the record, and one byte more leaves it out.
  const OpenCase cases[] = {
      {"empty file", [] { return Bytes{}; }, ZipStatus::TooSmall},
      {"22 bytes: an end record alone", [] { return ZipWriter{}.Build(); }, ZipStatus::TooSmall},
      {"23 bytes without a signature", [] { return Bytes(23, 'x'); }, ZipStatus::BadArchive},
      {"no members: the directory offset points at the end record",
       [] {
         ZipWriter w;
         // With a one-byte comment the file is 23 bytes, past the size check, so the failure comes
         // from the directory offset landing on the end record rather than from TooSmall.
         w.Comment = "x";
         return w.Build();
       },
       ZipStatus::BadArchive},
      {"one member, no comment", [] { return OneMemberArchive(""); }, ZipStatus::Ok},
      {"short comment", [] { return OneMemberArchive("a comment"); }, ZipStatus::Ok},
      {"comment of 2026 bytes", [] { return OneMemberArchive(std::string(2026, 'c')); }, ZipStatus::Ok},
      {"comment of 2027 bytes", [] { return OneMemberArchive(std::string(2027, 'c')); },
       ZipStatus::BadArchive},
      {"plain text", [] { return Text(5000); }, ZipStatus::BadArchive},
      {"signature too close to the end for a whole record",
       [] {
         Bytes b = Text(100);
         // The signature plus six bytes is fewer than the 22 an end record needs, so a signature
         // is not accepted without room for the whole record after it.
         const Bytes tail = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0};
         b.insert(b.end(), tail.begin(), tail.end());
         return b;
       },
       ZipStatus::BadArchive},
      {"central header signature broken",
       [] {
         ZipWriter w;
         // Only the central header's signature changes and the local header stays intact, so the
         // failure must come from the check on the directory.
         w.AddStored("a", ToBytes("x")).Last().CentralSignature = 0x02014B51;
         return w.Build();
       },
       ZipStatus::BadArchive},
      {"directory offset past the end of the file",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("x"));
         // The offset is far beyond any file this test writes; the open must fail with BadArchive
         // rather than read there.
         w.DirectoryOffset = 0xFFFFFFF0;
         return w.Build();
       },
       ZipStatus::BadArchive},
      {"central header cut by the end of the file",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("x"));
         // The first build only measures the archive. The offset then sits 30 bytes short of that
         // size, too few for the 46-byte fixed part of a central header.
         const std::size_t size = w.Build().size();
         w.DirectoryOffset = static_cast<std::uint32_t>(size - 30);
         return w.Build();
       },
       ZipStatus::BadArchive},
  };
  ScratchFolder folder("kvzip");
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = folder / "case.zip";
    WriteFile(path, c.build());
    // A fresh entry for each case, so no state carries over between rows.
    ZipEntry entry;
    ZipOpen(path, entry);
    EXPECT_EQ(entry.Status, c.status);
    if (c.status != ZipStatus::Ok) {
      EXPECT_FALSE(entry.Archive.IsOpen()) << "a failed open leaves nothing open";
    }
  }
}

TEST(ZipOpen, WhatCannotBeOpenedGivesMinus3) {
  ScratchFolder folder("kvzip");
  const auto fifo = folder / "fifo.zip";
  // Mode 0600 gives only the owner read and write; the FIFO has no writer, so a plain blocking
  // open for reading would wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO must be refused without blocking the open.
  for (const std::filesystem::path& path : {std::filesystem::path(folder / "missing.zip"), folder.Path(), std::filesystem::path(fifo)}) {
    SCOPED_TRACE(path.string());
    ZipEntry entry;
    ZipOpen(path, entry);
    // A missing file, a directory and a FIFO all give CannotOpen, which is kept apart from the
    // BadArchive given to readable files with wrong contents.
    EXPECT_EQ(entry.Status, ZipStatus::CannotOpen);
    EXPECT_FALSE(entry.Archive.IsOpen());
  }
}

TEST(ZipWalk, VisitsMembersInDirectoryOrderThenReportsNoMore) {
  ZipWriter writer;
  writer.AddStored("first.com", ToBytes("one"));
  // Method 8 is deflate and method 0 is stored; the assertions on Members[0] and Members[1] check
  // both codes.
  writer.AddDeflated("second.exe", Text(1000));
  // A name ending in '/' with no data is a folder entry, and it is still walked as a member.
  writer.AddStored("dir/", {});
  ScratchFolder folder("kvzip");
  const ExtractedArchive result = ExtractAll(folder, writer.Build());
  ASSERT_EQ(result.OpenStatus, ZipStatus::Ok);
  ASSERT_EQ(result.Members.size(), 3u);
  EXPECT_EQ(result.Members[0].Name, "first.com");
  EXPECT_EQ(result.Members[0].Method, 0);
  EXPECT_EQ(result.Members[1].Name, "second.exe");
  EXPECT_EQ(result.Members[1].Method, 8);
  EXPECT_EQ(result.Members[2].Name, "dir/");
  // After the last member ZipNext reports NoMoreMembers, which ends ExtractAll's loop.
  EXPECT_EQ(result.FinalStatus, ZipStatus::NoMoreMembers);
}

TEST(ZipWalk, NameComesFromTheLocalHeaderAndNothingFollowsTheEnd) {
  ZipWriter writer;
  // The central name is longer than the local one. Name must come from the local header, yet the
  // walk still steps the directory by the central name's length to reach b.com.
  writer.AddStored("local.com", ToBytes("x")).Last().CentralName = "a much longer central name.txt";
  writer.AddStored("b.com", ToBytes("y"));
  ScratchFolder folder("kvzip");
  const auto path = folder / "names.zip";
  WriteFile(path, writer.Build());
  ZipEntry entry;
  ZipOpen(path, entry);
  ASSERT_EQ(entry.Status, ZipStatus::Ok);
  EXPECT_EQ(entry.Name, "local.com");
  ZipNext(entry);  // steps over the central name by its central length
  ASSERT_EQ(entry.Status, ZipStatus::Ok);
  EXPECT_EQ(entry.Name, "b.com");
  ZipNext(entry);
  EXPECT_EQ(entry.Status, ZipStatus::NoMoreMembers);
  // Calling ZipNext again after the end leaves the status at NoMoreMembers.
  ZipNext(entry);
  EXPECT_EQ(entry.Status, ZipStatus::NoMoreMembers);
  ZipClose(entry);
  // A second ZipClose on a closed entry must be harmless; closing also clears Name.
  ZipClose(entry);
  EXPECT_FALSE(entry.Archive.IsOpen());
  EXPECT_TRUE(entry.Name.empty());
  CollectingHook hook;
  EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::NoInput) << "no member after the walk";
  EXPECT_TRUE(hook.Windows.empty());
}

// Each row overrides the end record's entry count. `agrees` says whether ZipCountAgrees accepts
// that count against the three headers actually in the directory.
struct CountCase {
  const char* what;
  std::uint16_t entries;
  bool agrees;
};

// The directory's size decides how far the walk goes, whatever the end
// record counts; a count that disagrees is told, not followed: following it
// would hide members from the scan that other readers show.
TEST(ZipWalk, DirectorySizeDecidesTheWalkAndTheCountIsChecked) {
  const CountCase cases[] = {
      {"count as written", 3, true},
      {"count smaller than the directory", 2, false},
      {"count larger than the directory", 9, false},
      {"largest count", 0xFFFF, false},
      {"count 0", 0, false},
  };
  ScratchFolder folder("kvzip");
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZipWriter writer;
    writer.AddStored("a", ToBytes("1")).AddStored("b", ToBytes("2")).AddStored("c", ToBytes("3"));
    // Only the count changes; the directory still holds three headers, so the walk must still
    // yield all three members and the third member's data.
    writer.EntryCount = c.entries;
    const ExtractedArchive result = ExtractAll(folder, writer.Build());
    ASSERT_EQ(result.Members.size(), 3u);
    EXPECT_EQ(result.Members[2].Data, ToBytes("3"));
    EXPECT_EQ(result.FinalStatus, ZipStatus::NoMoreMembers);
    // Counts 0 and 0xFFFF, the smallest and largest 16-bit values, are both reported as
    // disagreeing and are not treated as special values.
    EXPECT_EQ(result.CountAgrees, c.agrees);
  }
}

TEST(ZipWalk, ReopeningAnEntryStartsAfresh) {
  ScratchFolder folder("kvzip");
  ZipWriter one;
  one.AddStored("one", ToBytes("1"));
  ZipWriter two;
  two.AddStored("two", ToBytes("2")).AddStored("three", ToBytes("3"));
  WriteFile(folder / "one.zip", one.Build());
  WriteFile(folder / "two.zip", two.Build());
  ZipEntry entry;
  ZipOpen(folder / "one.zip", entry);
  ZipNext(entry);
  EXPECT_EQ(entry.Status, ZipStatus::NoMoreMembers);
  // Opening into an entry already at NoMoreMembers must reset its status and position, or the walk
  // of two.zip would start out finished.
  ZipOpen(folder / "two.zip", entry);
  ASSERT_EQ(entry.Status, ZipStatus::Ok);
  EXPECT_EQ(entry.Name, "two");
  ZipNext(entry);
  EXPECT_EQ(entry.Name, "three");
}

}  // namespace
}  // namespace kv::test
