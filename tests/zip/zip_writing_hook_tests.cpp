// Extracting members into files with the writing hook: the file ends where
// the member ends, and a failed write is reported.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_writing_hook.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

// Owns a file descriptor and closes it when the scope ends. Copying is deleted so that one
// descriptor is never closed twice. A failed open leaves fd_ negative, which the tests check
// through Fd().
class OpenFile {
 public:
  // The 0600 mode matters only when flags include O_CREAT.
  OpenFile(const std::filesystem::path& path, int flags) : fd_(::open(path.c_str(), flags, 0600)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// A nonzero oldFileSize first fills the target with that many noise bytes, so the hook must
// overwrite them and then shorten or extend the file.
struct WriteCase {
  const char* what;
  Bytes member;
  bool deflated;
  std::size_t oldFileSize;  // 0: no file before
  ZipExtractResult result;
};

TEST(ZipWritingHook, FileHoldsExactlyTheMember) {
  // Sizes of 2 * 32768 and 3 * 32768 + 5 end the member exactly on a window boundary and just past
  // one.
  const WriteCase cases[] = {
      {"stored, over a longer file", Text(1000), false, 5000, ZipExtractResult::Ok},
      {"stored, several windows, new file", Noise(3 * 32768 + 5), false, 0, ZipExtractResult::Ok},
      {"deflated, a multiple of the window, over a longer file", Text(2 * 32768), true, 100000,
       ZipExtractResult::Ok},
      {"deflated, over a shorter file", Text(40000), true, 10, ZipExtractResult::Ok},
      {"empty member over a file: nothing to read, and the old bytes go", {}, false, 5000,
       ZipExtractResult::NoInput},
  };
  ScratchFolder folder("kvzip");
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZipWriter writer;
    if (c.deflated) {
      writer.AddDeflated("out.exe", c.member);
    } else {
      writer.AddStored("out.exe", c.member);
    }
    const auto archive = folder / "w.zip";
    const auto target = folder / "target";
    WriteFile(archive, writer.Build());
    // Removing the target first makes a case with oldFileSize 0 start with no file at all.
    std::filesystem::remove(target);
    // Seed 7 makes the old bytes differ from the member's contents.
    if (c.oldFileSize > 0) WriteFile(target, Noise(c.oldFileSize, 7));

    ZipEntry entry;
    ZipOpen(archive, entry);
    ASSERT_EQ(entry.Status, ZipStatus::Ok);
    {
      // Without O_TRUNC the old bytes stay, so only the hook's own sizing of the file can make it
      // match the member.
      OpenFile out(target, O_RDWR | O_CREAT | O_CLOEXEC);
      ASSERT_GE(out.Fd(), 0);
      ZipWritingHook hook(out.Fd());
      EXPECT_EQ(ZipExtract(entry, hook), c.result);
      EXPECT_FALSE(hook.Failed());
    }
    // Over the 5000-byte old file, equality with a 1000-byte member proves the last 4000 old bytes
    // were cut off. Over the 10-byte file, it proves the file grew to 40000 bytes.
    EXPECT_EQ(ReadFileBytes(target), c.member);
  }
}

TEST(ZipWritingHook, FailedWritesAreReported) {
  ZipWriter writer;
  writer.AddDeflated("out.exe", Text(100000));
  ScratchFolder folder("kvzip");
  const auto archive = folder / "w.zip";
  WriteFile(archive, writer.Build());
  WriteFile(folder / "readonly", Bytes(10, 1));
  struct Target {
    const char* what;
    std::filesystem::path path;
    int flags;
  };
  // Writes to /dev/full fail for lack of space, and writes to a read-only descriptor fail as well,
  // so both targets must be reported as failures.
  const Target targets[] = {
      {"a full device", "/dev/full", O_WRONLY | O_CLOEXEC},
      {"a file opened for reading only", folder / "readonly", O_RDONLY | O_CLOEXEC},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    ZipEntry entry;
    ZipOpen(archive, entry);
    ASSERT_EQ(entry.Status, ZipStatus::Ok);
    OpenFile out(t.path, t.flags);
    ASSERT_GE(out.Fd(), 0);
    ZipWritingHook hook(out.Fd());
    // A failed write shows up as Stopped, the result of the hook refusing the window.
    EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::Stopped);
    EXPECT_TRUE(hook.Failed());
    EXPECT_EQ(entry.BytesOut, 32768u) << "decoding stops at the first failed window";
  }
}

// Only the end can fail: a pipe takes the bytes but cannot be cut to length.
TEST(ZipWritingHook, FileThatCannotBeEndedIsReported) {
  ZipWriter writer;
  writer.AddStored("out.com", ToBytes("small"));
  ScratchFolder folder("kvzip");
  const auto archive = folder / "w.zip";
  WriteFile(archive, writer.Build());
  int pipeEnds[2];
  // Both ends stay open through the extract, so writing to the pipe does not raise SIGPIPE.
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ZipEntry entry;
  ZipOpen(archive, entry);
  ZipWritingHook hook(pipeEnds[1]);
  EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::Stopped);
  EXPECT_TRUE(hook.Failed());
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

}  // namespace
}  // namespace kv::test
