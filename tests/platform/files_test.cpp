// The file layer: what opens, what a read or write reports, who closes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fixture that gives each test a scratch folder and writes named files into it.
class FilesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  test::ScratchFolder scratch_{"kvfiles"};
  // This must stay declared after scratch_. Members initialise in declaration order, so the
  // reference would otherwise bind to a folder not yet made.
  const fs::path& dir_ = scratch_.Path();
};

TEST_F(FilesTest, OnlyRegularFilesOpenAndNothingWaits) {
  const std::string plain = Write("plain", "abc");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // a blocking open would hang here
  struct Case {
    std::string path;
    std::errc error;  // errc{} when it opens
  };
  // Each path is tried with both the read and the read-write opener. The fifo and /dev/null are
  // refused as not regular files.
  const Case cases[] = {
      {plain, std::errc{}},
      {(dir_ / "missing").string(), std::errc::no_such_file_or_directory},
      {dir_.string(), std::errc::is_a_directory},
      {(dir_ / "fifo").string(), std::errc::invalid_argument},
      {"/dev/null", std::errc::invalid_argument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const bool writable : {false, true}) {
      const OpenedFile opened = writable ? OpenForReadingAndWriting(c.path) : OpenForReading(c.path);
      if (c.error == std::errc{}) {
        ASSERT_TRUE(opened.Ok()) << opened.Error.message();
        // The size reported is that of "abc".
        EXPECT_EQ(opened.Size, 3u);
      } else {
        EXPECT_EQ(opened.Error, c.error);
        EXPECT_FALSE(opened.File.IsOpen()) << "a refused file is closed again";
      }
    }
  }
  // The device reader also takes regular files; a character device stays out.
  EXPECT_TRUE(OpenDeviceForReading(plain).Ok());
  EXPECT_EQ(OpenDeviceForReading("/dev/null").Error, std::errc::invalid_argument);
}

TEST_F(FilesTest, ReadAtStopsAtTheEndAndReportsFailures) {
  const OpenedFile file = OpenForReading(Write("ten", "0123456789"));
  ASSERT_TRUE(file.Ok());
  Bytes into(4);
  struct Case {
    std::uint64_t offset;
    std::size_t count;
  };
  // With a 4-byte buffer, offset 8 of ten bytes yields the two bytes left. An offset at or beyond
  // the end, up to near UINT64_MAX, yields zero without error.
  for (const Case c : {Case{0, 4}, Case{8, 2}, Case{10, 0}, Case{1000, 0}, Case{UINT64_MAX - 1, 0}}) {
    SCOPED_TRACE(c.offset);
    const TransferCount read = ReadAt(file.File.Get(), c.offset, into);
    EXPECT_EQ(read.Count, c.count);
    EXPECT_FALSE(read.Error) << "the end of the file is no error";
  }
  // Offset 6 leaves exactly four bytes, so the buffer fills; offset 7 leaves three, and the exact
  // read fails.
  EXPECT_TRUE(ReadExactlyAt(file.File.Get(), 6, into));
  EXPECT_EQ(into, (Bytes{'6', '7', '8', '9'}));
  EXPECT_FALSE(ReadExactlyAt(file.File.Get(), 7, into));

  // A descriptor opened write-only makes reading fail with bad_file_descriptor and a count of
  // zero.
  const Descriptor writeOnly(::open((dir_ / "ten").c_str(), O_WRONLY | O_CLOEXEC));
  const TransferCount refused = ReadAt(writeOnly.Get(), 0, into);
  EXPECT_EQ(refused.Count, 0u);
  EXPECT_EQ(refused.Error, std::errc::bad_file_descriptor);
}

TEST_F(FilesTest, WriteAllReportsWhatStoppedIt) {
  const Descriptor file(::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(file.IsOpen());
  // WriteAll returns an error_code, empty on success, so false here means every byte was written.
  EXPECT_FALSE(WriteAll(file.Get(), std::string(100000, 'x')));
  EXPECT_EQ(fs::file_size(dir_ / "out"), 100000u);

  const Descriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(WriteAll(full.Get(), "x"), std::errc::no_space_on_device);

  // A write that stops short part-way (here at a file size limit, as on a
  // nearly full disk) is a failure, not a whole file.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that going past the size limit fails the write with file_too_large
  // instead of ending the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Descriptor limitedFile(::open((dir_ / "cut").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::error_code cut = WriteAll(limitedFile.Get(), std::string(4000, 'y'));
  // Writing 4000 bytes at offset 500 under a 1000-byte limit stores only the 500 bytes that fit,
  // then reports the error.
  const TransferCount cutAt = WriteAt(limitedFile.Get(), 500, Bytes(4000, 'z'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(cut, std::errc::file_too_large);
  EXPECT_EQ(cutAt.Count, 500u);
  EXPECT_EQ(cutAt.Error, std::errc::file_too_large);
}

TEST_F(FilesTest, ADescriptorIsClosedOnceByItsLastOwner) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Descriptor reader(fds[0]);
  {
    Descriptor writer(fds[1]);
    // Moving leaves the source closed, so only one owner closes the pipe end.
    Descriptor moved(std::move(writer));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(moved.Get(), fds[1]);
  }
  // F_GETFD fails once the descriptor number is no longer open.
  EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1) << "closed when its owner went";
  // Close also returns an error_code; an empty one means the close succeeded.
  EXPECT_FALSE(reader.Close());
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.Close()) << "closing nothing succeeds";
  EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);
}

}  // namespace
}  // namespace kv
