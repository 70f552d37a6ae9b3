/*
 * Tests ReplaceWholeFile and ReadWholeFile. A replace is expected to keep the old file's
 * permission bits and leave no extra names in the folder. When it fails, before or part-way
 * through writing, it must report the error and path and leave the old file unchanged.
 * ReadWholeFile is expected to read only regular files, report folders, FIFOs and missing files by
 * error code, and refuse a file over the given limit without returning any of it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/whole_file.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using test::ScratchFolder;

// Limits the size of files this process may write, for the length of a scope:
// the one way to make a write fail half-way that works for root too.
class ScopedFileSizeLimit {
 public:
  // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
  // The old handler is saved so the destructor can put it back.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    // Only the soft limit is lowered, so the destructor can raise it back to the saved value
    // without privilege.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(ReplaceWholeFile, ReplacesAndKeepsThePermissions) {
  ScratchFolder folder;
  folder.Write("a.cfg", "old");
  ASSERT_EQ(::chmod((folder / "a.cfg").c_str(), 0640), 0);

  // The new bytes hold a NUL, so the length 9 is given to keep what follows it.
  ASSERT_TRUE(ReplaceWholeFile(folder / "a.cfg", std::string("new\0bytes", 9)).Ok());

  EXPECT_EQ(folder.Read("a.cfg"), std::string("new\0bytes", 9));
  struct stat info{};
  ASSERT_EQ(::stat((folder / "a.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Only a.cfg remains, so no temporary file was left behind.
  EXPECT_EQ(folder.Listing(), "a.cfg ");
}

TEST(ReplaceWholeFile, FailureIsReportedAndTheOldFileKept) {
  struct Case {
    const char* name;
    std::function<std::string(const ScratchFolder&)> prepare;  // returns the path to write
    std::errc expected;
  };
  const Case cases[] = {
      {"target is a folder",
       [](const ScratchFolder& f) {
         std::filesystem::create_directory(f / "a.cfg");
         f.Write("a.cfg/inside", "kept");
         return f / "a.cfg";
       },
       std::errc::is_a_directory},
      {"folder is a file",
       [](const ScratchFolder& f) {
         f.Write("plain", "kept");
         return f / "plain/a.cfg";
       },
       std::errc::not_a_directory},
      {"folder missing", [](const ScratchFolder& f) { return f / "missing/a.cfg"; },
       std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string path = c.prepare(folder);
    const std::string before = folder.Listing();

    const WriteStatus status = ReplaceWholeFile(path, "new");

    EXPECT_EQ(status.Error, c.expected);
    EXPECT_EQ(status.Path, path);
    // The message must contain the path, so a reader can tell which file failed.
    EXPECT_NE(status.Message().find(path), std::string::npos);
    EXPECT_EQ(folder.Listing(), before);
  }
}

TEST(ReplaceWholeFile, WriteFailingHalfWayKeepsTheOldFile) {
  ScratchFolder folder;
  folder.Write("a.cfg", "old contents");
  WriteStatus status;
  {
    // 4096 bytes against a 64-byte limit makes the write fail part-way with file_too_large; the
    // scope restores the limit before the checks.
    ScopedFileSizeLimit limit(64);
    status = ReplaceWholeFile(folder / "a.cfg", std::string(4096, 'x'));
  }
  EXPECT_EQ(status.Error, std::errc::file_too_large);
  EXPECT_EQ(folder.Read("a.cfg"), "old contents");
  EXPECT_EQ(folder.Listing(), "a.cfg ");
}

TEST(ReplaceWholeFile, ReadOnlyFolderIsReported) {
  // Root ignores the folder's missing write permission, so the test only makes sense as an
  // ordinary user.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders (unprivileged_cases runs this as an ordinary user)";
  ScratchFolder folder;
  folder.Write("a.cfg", "old");
  // 0500 leaves the folder readable and searchable but not writable, so nothing new can be created
  // in it.
  ASSERT_EQ(::chmod(folder.Folder().c_str(), 0500), 0);

  const WriteStatus status = ReplaceWholeFile(folder / "a.cfg", "new");

  EXPECT_EQ(status.Error, std::errc::permission_denied);
  EXPECT_EQ(folder.Read("a.cfg"), "old");
}

TEST(ReadWholeFile, ReadsOnlyRegularFiles) {
  ScratchFolder folder;
  folder.Write("plain", std::string("a\0b", 3));
  std::filesystem::create_directory(folder / "dir");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);  // opening it blocking would hang

  EXPECT_EQ(ReadWholeFile(folder / "plain").Bytes, std::string("a\0b", 3));
  EXPECT_EQ(ReadWholeFile(folder / "missing").Error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadWholeFile(folder / "dir").Error, std::errc::is_a_directory);
  EXPECT_EQ(ReadWholeFile(folder / "fifo").Error, std::errc::invalid_argument);
}

TEST(ReadWholeFile, AFileOverTheLimitIsRefusedWhole) {
  ScratchFolder folder;
  // The exact size as limit reads the whole file, while one byte less refuses it with
  // file_too_large and empty Bytes.
  const std::string large(200000, 'x');  // several of the reader's steps
  folder.Write("large", large);
  EXPECT_EQ(ReadWholeFile(folder / "large", large.size()).Bytes, large);
  const FileContents over = ReadWholeFile(folder / "large", large.size() - 1);
  EXPECT_EQ(over.Error, std::errc::file_too_large);
  EXPECT_TRUE(over.Bytes.empty());
}

}  // namespace
}  // namespace kv
