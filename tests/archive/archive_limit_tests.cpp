// Limits, stops and what is no container at all.

#include <cstddef>

#include <fcntl.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime counts what is allocated (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
// Under AddressSanitizer, allocations come from the sanitizer's own allocator, so its count is
// read instead of the C library's.
#define KV_ALLOCATED_BYTES() __sanitizer_get_current_allocated_bytes()
#else
#include <malloc.h>
// Only the difference between two readings is used, never the absolute value.
#define KV_ALLOCATED_BYTES() static_cast<std::size_t>(mallinfo2().uordblks)
#endif

#include "tests/archive/archive_test_support.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

// A tar of one member written by libarchive: `size` bytes declared, all of
// them one hole, so the file stays small.
std::string SparseTar(const ScratchFolder& scratch, std::int64_t size) {
  const std::string path = scratch / "zeros.tar";
  archive* writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  EXPECT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "zeros");
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_size(entry, size);
  // One data byte at the last offset and a hole before it: the entry declares `size` bytes while
  // the archive stores only one.
  archive_entry_sparse_add_entry(entry, size - 1, 1);
  EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
  // The single byte of that one-byte data region.
  EXPECT_EQ(archive_write_data(writer, "Z", 1), 1);
  archive_entry_free(entry);
  archive_write_close(writer);
  archive_write_free(writer);
  return path;
}

TEST(ArchiveLimits, AMemberOfGigabytesOfZerosStopsAtTheMemberLimit) {
  ScratchFolder scratch("kvarchive");
  // 8 << 30 declares 8 GiB.
  const std::string tar = SparseTar(scratch, std::int64_t{8} << 30);
  ArchiveReadOptions options;
  // The member is cut at 1 MiB: its status is Limit, it holds exactly that many bytes, and no last
  // window is seen.
  options.MemberLimit = 1 << 20;
  const ReadAllResult read = ReadAll(tar, options);
  ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
  ASSERT_EQ(read.Members.size(), 1u);
  // Size still reports the declared size, not the number of bytes read.
  EXPECT_EQ(read.Members[0].Member.Size, std::uint64_t{8} << 30);
  EXPECT_EQ(read.Members[0].Status, ArchiveStatus::Limit);
  EXPECT_EQ(read.Members[0].Bytes.size(), std::size_t{1} << 20);
  EXPECT_FALSE(read.Members[0].SawLast);
}

TEST(ArchiveLimits, TheSharedBudgetCutsDecodedAndReadBytesAndMembers) {
  ScratchFolder scratch("kvarchive");
  const std::string tar = SparseTar(scratch, 1 << 20);
  {
    // 50000 decoded bytes: the member stops at exactly that count and the budget reports itself
    // spent.
    ZipOutputBudget budget(50000);
    ArchiveReadOptions options;
    options.Budget = &budget;
    const ReadAllResult read = ReadAll(tar, options);
    ASSERT_EQ(read.Members.size(), 1u);
    EXPECT_EQ(read.Members[0].Status, ArchiveStatus::Limit);
    EXPECT_EQ(read.Members[0].Bytes.size(), 50000u);
    EXPECT_TRUE(budget.Spent());
  }
  {
    ZipOutputBudget budget(kZipFileBudget, 100);  // not even one tar header
    ArchiveReadOptions options;
    options.Budget = &budget;
    const ReadAllResult read = ReadAll(tar, options);
    // With a read budget of 100 bytes, the open itself fails with Limit before any member is seen.
    EXPECT_EQ(read.OpenStatus, ArchiveStatus::Limit) << read.Error;
    EXPECT_TRUE(read.Members.empty());
  }
  {
    // Zero members allowed: the walk ends on Limit without handing out a member.
    ZipOutputBudget budget(kZipFileBudget, kZipReadBudget, 0);
    ArchiveReadOptions options;
    options.Budget = &budget;
    const ReadAllResult read = ReadAll(tar, options);
    EXPECT_EQ(read.EndStatus, ArchiveStatus::Limit);
    EXPECT_TRUE(read.Members.empty());
  }
}

TEST(ArchiveLimits, AHookThatStopsEndsTheMemberAfterItsWindow) {
  ScratchFolder scratch("kvarchive");
  const std::string tar = SparseTar(scratch, 1 << 20);
  const int fd = ::open(tar.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ArchiveReadOptions options;
  // Each hook call is given a window of at most 4096 bytes.
  options.WindowSize = 4096;
  auto opened = ArchiveReader::Open(fd, tar, options);
  ASSERT_EQ(opened.Status, ArchiveStatus::Ok);
  ArchiveMember member;
  ASSERT_EQ(opened.Reader->Next(member), ArchiveStatus::Ok);
  // The stop comes only at the end of a window, so the hook holds two whole windows, 8192 bytes,
  // rather than 5000.
  CollectingHook hook(5000);
  EXPECT_EQ(opened.Reader->ReadMember(hook), ArchiveStatus::Stopped);
  EXPECT_EQ(hook.bytes.size(), 8192u);
  // The hook's end is called once even though the member was stopped.
  EXPECT_EQ(hook.ends, 1);
  // The walk goes on past the stopped member.
  EXPECT_EQ(opened.Reader->Next(member), ArchiveStatus::End);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);  // the caller's offset is untouched
  ::close(fd);
}

TEST(ArchiveLimits, WhatIsNoContainerIsNotAnArchive) {
  ScratchFolder scratch("kvarchive");
  // A bare program header: MZ, the word at 0x3c pointing to 0x40, and the PE signature there, with
  // nothing a container reader accepts.
  std::string pe(512, '\0');
  pe.replace(0, 2, "MZ");
  pe[0x3c] = 0x40;
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"text.txt", "Just some words.\nAnd another line of them.\n"},
      {"tiny.exe", pe},
      {"empty.gz", ""},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const ReadAllResult read = ReadAll(scratch.Write(name, bytes));
    EXPECT_EQ(read.OpenStatus, ArchiveStatus::NotAnArchive);
    // Every rejection carries an error text.
    EXPECT_FALSE(read.Error.empty());
    EXPECT_TRUE(read.Members.empty());
  }
}

TEST(ArchiveLimits, AHundredThousandEmptyMembersWalkInFlatMemory) {
  ScratchFolder scratch("kvarchive");
  const std::string path = scratch / "many.tar";
  {
    archive* writer = archive_write_new();
    archive_write_set_format_ustar(writer);
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    archive_entry* entry = archive_entry_new();
    // 100000 members of size zero.
    for (int i = 0; i < 100000; ++i) {
      archive_entry_clear(entry);
      archive_entry_set_pathname(entry, ("m" + std::to_string(i)).c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, 0);
      ASSERT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
    }
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto opened = ArchiveReader::Open(fd, path);
  ASSERT_EQ(opened.Status, ArchiveStatus::Ok);
  ArchiveMember member;
  std::size_t members = 0;
  std::size_t early = 0;
  while (opened.Reader->Next(member) == ArchiveStatus::Ok) {
    CollectingHook hook;
    EXPECT_EQ(opened.Reader->ReadMember(hook), ArchiveStatus::Ok);
    // A zero-size member still arrives as one window marked last.
    ASSERT_TRUE(hook.sawLast && hook.windows == 1);
    // The first reading is taken after 1000 members and the second at the end.
    if (++members == 1000) early = KV_ALLOCATED_BYTES();
  }
  const std::size_t late = KV_ALLOCATED_BYTES();
  EXPECT_EQ(members, 100000u);
  // A rise under 64 KiB across the other 99000 members allows at most about 0.66 bytes kept per
  // member.
  EXPECT_LT(late, early + 64 * 1024) << early << " -> " << late;
  ::close(fd);
}

}  // namespace
}  // namespace kv::test
