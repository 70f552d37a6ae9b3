// The folder walk: what it counts, scans, enters and passes over.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "tests/driver/driver_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DriverHarness;
using test::EicarText;

// Findings compare as "path|detail" strings; this detail, the EICAR hit, is appended to each
// expected path.
const std::string kEicar = "|EICAR test file";

struct WalkCase {
  bool subfolders;
  std::uint32_t seen, scanned;
  std::vector<std::string> findings;  // relative to the tree
};

TEST(WalkTest, CountsAndScansOnlyRegularVisibleFiles) {
  DriverHarness h;
  test::ScratchFolder outside;
  const std::string root = h.tree.Folder();
  h.tree.Write("a.com", EicarText());
  h.tree.Write("Notes.TXT", EicarText());          // seen, refused by the filter
  h.tree.Write(".hidden.com", EicarText());        // a dot name is never seen
  h.tree.Write(".dotdir/b.com", EicarText());      // nor is a dot folder entered
  h.tree.Write("Sub/C.exe", EicarText());
  h.tree.Write("Sub/deeper/d.com", "clean");
  ASSERT_EQ(::mkfifo((root + "pipe.com").c_str(), 0600), 0);  // would block if opened
  outside.Write("e.com", EicarText());
  fs::create_directory_symlink(outside.Path(), root + "linked");  // not followed
  fs::create_symlink(root + "a.com", root + "alias.com");          // a file through a link
  fs::create_symlink(root + "gone.com", root + "dangling.com");

  // With subfolders, five files are seen: a.com, Notes.TXT, alias.com, Sub/C.exe and
  // Sub/deeper/d.com, but not the FIFO or the dangling link. The filter drops Notes.TXT, so four
  // are scanned, and d.com is clean, so three are found. Without subfolders, the three top-level
  // files give three seen and two scanned.
  const WalkCase cases[] = {
      {true, 5, 4, {"Sub/C.exe", "a.com", "alias.com"}},
      {false, 3, 2, {"a.com", "alias.com"}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.subfolders ? "with subfolders" : "without subfolders");
    // Only the report is cleared here. The counters are compared without a reset, so each
    // ScanResource call must start them from zero.
    h.report.ClearReport();
    h.context.options.CheckSubfolders = c.subfolders;
    h.Driver().ScanResource(root);
    EXPECT_EQ(h.context.counters.FilesSeen, c.seen);
    EXPECT_EQ(h.context.counters.FilesScanned, c.scanned);
    EXPECT_EQ(h.context.counters.InfectedFound, c.findings.size());
    std::vector<std::string> expected;
    for (const std::string& name : c.findings) expected.push_back(root + name + kEicar);
    EXPECT_EQ(h.Findings(), expected);
    for (std::size_t i = 0; i < h.report.size(); ++i) EXPECT_EQ(h.report.at(i)->Flags, 0x00010001u);
  }
}

TEST(WalkTest, DriveRootIsCheckedFirstAndPseudoFileSystemsAreNotEntered) {
  DriverHarness h;
  test::ScratchFolder disk;
  const std::string root = h.tree.Folder();
  h.tree.Write("a.com", EicarText());
  h.tree.Write("kernel/k.com", EicarText());
  h.tree.Write("Sub/s.com", EicarText());
  const std::string device = disk.Write("disk.img", test::Sector(true));
  // The tree is the mount point of an ext4 device, which makes its root a drive root, and kernel/
  // is a proc mount.
  h.mounts = {{h.tree.Path().string(), "/dev/fake", "ext4"}, {root + "kernel", "proc", "proc"}};
  std::vector<std::string> asked;
  // Records each drive root asked about; only the tree's root resolves, to the disk image.
  h.setup.SystemArea.ResolveDevice = [&](const std::string& driveRoot) {
    asked.push_back(driveRoot);
    return driveRoot == root ? std::optional<std::string>(device) : std::nullopt;
  };

  h.Driver().ScanResource(root);
  ASSERT_GE(h.report.size(), 1u);
  EXPECT_EQ(h.report.at(0)->TextOrEmpty(), "Boot Sector ");
  EXPECT_EQ(h.report.at(0)->Flags, 0x00100001u);
  EXPECT_EQ(h.context.counters.FilesSeen, 2u);  // a.com and Sub/s.com, nothing under kernel/
  // These are a.com, Sub/s.com and the boot sector, which is not counted as a file seen.
  EXPECT_EQ(h.context.counters.InfectedFound, 3u);
  EXPECT_EQ(h.status.front(), "msg189 boot sector " + root);
  EXPECT_EQ(asked, std::vector<std::string>{root});

  SCOPED_TRACE("a folder below the root is only walked");
  h.report.ClearReport();
  h.Driver().ScanResource(root + "Sub/");
  EXPECT_EQ(h.Findings(), std::vector<std::string>{root + "Sub/s.com" + kEicar});
  EXPECT_EQ(asked.size(), 1u);

  SCOPED_TRACE("an entry on a pseudo file system is not walked at all");
  h.report.ClearReport();
  h.Driver().ScanResource(root + "kernel/");
  EXPECT_TRUE(h.report.empty());
  // Named as an entry, kernel/ is itself a mount point and is asked about, but it yields nothing.
  EXPECT_EQ(asked.back(), root + "kernel/");
  EXPECT_EQ(h.context.counters.FilesSeen, 0u);
}

// Builds folders of 100-character names below the tree until one more level
// would not leave room for a file within PATH_MAX; returns that folder's path,
// ending in "/".
std::string DeepFolder(const std::string& root, int& fd) {
  std::string folder = root;
  fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  const std::string name(100, 'n');
  // A level is added only if ten bytes still remain below PATH_MAX after it, so the loop ends with
  // 11 to 111 bytes left past the last slash.
  while (folder.size() + name.size() + 1 + 10 < PATH_MAX) {
    EXPECT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    folder += name + "/";
  }
  return folder;
}

// The message gives the name's length, the one thing that tells the two files apart.
void WriteAt(int folderFd, const std::string& name, const std::string& bytes) {
  const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << name.size();
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(WalkTest, APathBeyondPathMaxIsScannedAndReportedWhole) {
  DriverHarness h;
  int fd = -1;
  const std::string deep = DeepFolder(h.tree.Folder(), fd);
  ASSERT_GE(fd, 0);
  // The -1 keeps a byte for the terminating NUL. With deep at 4000 bytes and PATH_MAX at 4096,
  // room is 95: fits is 91 'f's plus ".com", a 4095-byte path, and tooLong makes a 4096-byte path,
  // one byte too long for any single path argument.
  const std::size_t room = PATH_MAX - 1 - deep.size();  // the longest name that still fits
  const std::string fits = std::string(room - 4, 'f') + ".com";
  const std::string tooLong = std::string(room - 3, 't') + ".com";
  WriteAt(fd, fits, EicarText());
  WriteAt(fd, tooLong, EicarText());
  ::close(fd);

  h.Driver().ScanResource(h.tree.Folder());
  EXPECT_EQ(h.context.counters.FilesSeen, 2u);
  EXPECT_EQ(h.Findings(), (std::vector<std::string>{deep + fits + kEicar, deep + tooLong + kEicar}));
}

TEST(WalkTest, MissingFolderIsPassedOverSilently) {
  DriverHarness h;
  // Nothing is reported or counted, yet the entry is still bracketed by its scanning flag being
  // set and then cleared.
  h.Driver().ScanResource(h.tree.Folder() + "missing/");
  EXPECT_TRUE(h.report.empty());
  EXPECT_EQ(h.context.counters.FilesSeen, 0u);
  EXPECT_FALSE(h.context.options.ScanRunning);
  EXPECT_EQ(h.entryScanning, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace kv
