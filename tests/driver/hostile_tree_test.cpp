// Folder trees made to break a walk: folders nested thousands deep, names no
// terminal or log line should meet, things that are not files, a file that
// changes while it is scanned, a folder mounted again below itself. No crash,
// no hang, every readable regular file scanned once, every report and log
// line one line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "report/log_file.h"
#include "tests/driver/driver_test_support.h"

namespace kv {
namespace {

using test::DriverHarness;
using test::EicarText;

const std::string kEicar = "|EICAR test file";

void WriteAt(int folderFd, const std::string& name, const std::string& bytes, mode_t mode = 0600) {
  const int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// `depth` folders named "d" one inside the other below `root`, made through
// descriptors (their paths are far beyond PATH_MAX), with an EICAR file at the
// bottom; returns the file's path.
std::string MakeChain(const std::string& root, std::size_t depth) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string path = root;
  for (std::size_t i = 0; i < depth; ++i) {
    EXPECT_EQ(::mkdirat(fd, "d", 0700), 0);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
    path += "d/";
  }
  WriteAt(fd, "bottom.com", EicarText());
  ::close(fd);
  return path + "bottom.com";
}

// Takes the chain apart from the bottom, climbing through "..", so that no
// path used is longer than one name.
void RemoveChain(const std::string& root, std::size_t depth) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; i < depth; ++i) {
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  ::unlinkat(fd, "bottom.com", 0);
  for (std::size_t i = 0; i < depth; ++i) {
    const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = parent;
    ::unlinkat(fd, "d", AT_REMOVEDIR);
  }
  ::close(fd);
}

// A folder for the deep chains, in memory where the system offers one: a
// disk shared with other work makes ten thousand folders slow to make and
// remove.
class ChainFolder {
 public:
  ChainFolder() {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : fallback_.Path().string()) +
                          "/kvdeep-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern + "/";
  }
  ~ChainFolder() {
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  const std::string& Folder() const { return folder_; }

 private:
  test::ScratchFolder fallback_;
  std::string folder_;
};

struct DepthCase {
  std::size_t depth;
  std::size_t limit;
  unsigned workers;
  bool found;
};

TEST(HostileTreeTest, DeepFoldersAreWalkedToTheLimitAndAFolderBeyondItIsSaid) {
  const DepthCase cases[] = {
      {3000, kMaxFolderDepth, 1, true},  // a path of some 6,000 bytes
      {10000, kMaxFolderDepth, 2, true},
      {10, 4, 1, false},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " deep, limit " + std::to_string(c.limit));
    DriverHarness h;
    const ChainFolder chain;
    ASSERT_FALSE(chain.Folder().empty());
    const std::string root = chain.Folder();
    const std::string bottom = MakeChain(root, c.depth);
    std::vector<std::string> passedOver;
    h.context.callbacks.PassedOver = [&](const std::string& folder, const std::string&) {
      passedOver.push_back(folder);
    };
    h.setup.MaxFolderDepth = c.limit;
    h.setup.Workers = c.workers;

    h.Driver().ScanResource(root);
    EXPECT_EQ(h.context.counters.FilesSeen, c.found ? 1u : 0u);
    if (c.found) {
      EXPECT_EQ(h.Findings(), std::vector<std::string>{bottom + kEicar});
      EXPECT_TRUE(passedOver.empty());
    } else {
      std::string beyond = root;
      for (std::size_t i = 0; i <= c.limit; ++i) beyond += "d/";
      EXPECT_EQ(passedOver, std::vector<std::string>{beyond});
      // The report names it too, in the catalogue's words.
      EXPECT_EQ(h.Findings(), std::vector<std::string>{beyond + "|msg502 (" + std::to_string(c.limit) + ")"});
    }
    RemoveChain(root, c.depth);
  }
}

TEST(HostileTreeTest, OddNamesAndThingsThatAreNotFilesNeitherBreakTheWalkNorItsLines) {
  DriverHarness h;
  const std::string root = h.tree.Folder();
  const std::string names[] = {
      "new\nline.com", "carriage\rreturn.com", "escape\x1b[31m.com", "bad\xff\xfeutf8.com",
      std::string(251, 'x') + ".com",  // the longest name a folder holds
  };
  for (const std::string& name : names) h.tree.Write(name, EicarText());
  h.tree.Write("tab\tfolder/inner.com", EicarText());
  ASSERT_EQ(::mkfifo((root + "fifo.com").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = root + "sock.com";
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  // A device node only where the test may make one (as root): /dev/null's.
  const bool device = ::mknod((root + "null.com").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  ASSERT_EQ(::symlink("loop2.com", (root + "loop1.com").c_str()), 0);
  ASSERT_EQ(::symlink("loop1.com", (root + "loop2.com").c_str()), 0);
  ASSERT_EQ(::symlink("..", (root + "up").c_str()), 0);
  ASSERT_EQ(::symlink(".", (root + "self").c_str()), 0);
  // Unreadable for anyone but root, who reads them all the same.
  h.tree.Write("locked.com", EicarText(), 0);
  h.tree.Write("closed/inside.com", EicarText());
  ASSERT_EQ(::chmod((root + "closed").c_str(), 0), 0);
  const bool readable = ::access((root + "locked.com").c_str(), R_OK) == 0;

  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " threads" + (device ? "" : ", no device node"));
    h.report.ClearReport();
    h.setup.Workers = workers;
    h.Driver().ScanResource(root);

    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(root + name + kEicar);
    expected.push_back(root + "tab\tfolder/inner.com" + kEicar);
    if (readable) {
      expected.push_back(root + "locked.com" + kEicar);
      expected.push_back(root + "closed/inside.com" + kEicar);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(h.Findings(), expected);
    // Unreadable: seen (the listing shows it) but not scanned; a closed folder not even listed.
    EXPECT_EQ(h.context.counters.FilesSeen, std::size(names) + 2 + (readable ? 1 : 0));
    EXPECT_EQ(h.context.counters.FilesScanned, expected.size());
    for (std::size_t i = 0; i < h.report.size(); ++i) {
      const std::string line = LogLineText(*h.report.at(i), StatusWords{});
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
  }
  ::close(sock);
  ::chmod((root + "closed").c_str(), 0700);
}

TEST(HostileTreeTest, AFileChangingWhileItIsScannedIsScannedOnce) {
  DriverHarness h;
  test::ScratchFolder outside;  // on the same file system, outside the tree
  const std::string path = h.tree.Write("moving.com", EicarText());
  const std::string fresh = outside / "fresh.com";
  std::atomic<bool> done = false;
  // Grows it, cuts it, and replaces it by another file, over and over.
  std::thread changer([&] {
    for (unsigned round = 0; !done; ++round) {
      switch (round % 3) {
        case 0:
          static_cast<void>(::truncate(path.c_str(), 1 << 20));
          break;
        case 1:
          static_cast<void>(::truncate(path.c_str(), round % 70));
          break;
        case 2:
          test::WriteFile(fresh, EicarText() + std::string(round % 5000, 'x'));
          ::rename(fresh.c_str(), path.c_str());
          break;
      }
    }
  });
  for (int scan = 0; scan < 50; ++scan) {
    h.report.ClearReport();
    h.Driver().ScanResource(h.tree.Folder());
    ASSERT_EQ(h.context.counters.FilesSeen, 1u);
    ASSERT_LE(h.context.counters.FilesScanned, 1u);
    ASSERT_LE(h.report.size(), 1u);
  }
  done = true;
  changer.join();
}

TEST(HostileTreeTest, AParentMountedBelowItselfIsWalkedOnce) {
  DriverHarness h;
  const std::string root = h.tree.Folder();
  h.tree.Write("top.com", EicarText());
  const std::string again = h.tree.MakeFolder("a/again");
  if (::mount(root.c_str(), again.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "mount --bind is not permitted here: " << std::strerror(errno);
  }
  std::vector<std::string> passedOver;
  h.context.callbacks.PassedOver = [&](const std::string& folder, const std::string&) {
    passedOver.push_back(folder);
  };
  h.Driver().ScanResource(root);
  ::umount2(again.c_str(), MNT_DETACH);

  EXPECT_EQ(h.Findings(), (std::vector<std::string>{again + "|msg503", root + "top.com" + kEicar}));
  EXPECT_EQ(h.context.counters.FilesSeen, 1u);
  EXPECT_EQ(passedOver, std::vector<std::string>{again});
}

// A file or folder the user may not read is not scanned, and that is said
// (once, as for one thread), never passed over in silence. Root reads them
// all: this case runs as an ordinary user (ctest unprivileged_cases).
TEST(HostileTreeTest, WhatCannotBeOpenedIsSaid) {
  DriverHarness h;
  const std::string root = h.tree.Folder();
  h.tree.Write("open.com", EicarText());
  h.tree.Write("locked.com", EicarText(), 0);
  h.tree.Write("closed/inside.com", EicarText());
  ASSERT_EQ(::chmod((root + "closed").c_str(), 0), 0);
  if (::access((root + "locked.com").c_str(), R_OK) == 0) {
    ::chmod((root + "closed").c_str(), 0700);
    GTEST_SKIP() << "the superuser reads files without access";
  }
  std::vector<std::string> said;
  h.context.callbacks.PassedOver = [&](const std::string& path, const std::string& reason) {
    said.push_back(path + ": " + reason);
  };
  const std::string denied = std::strerror(EACCES);
  for (const unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " threads");
    said.clear();
    h.report.ClearReport();
    h.setup.Workers = workers;
    h.Driver().ScanResource(root);
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<std::string>{root + "closed/: not entered: " + denied,
                                              root + "locked.com: not scanned: " + denied}));
    EXPECT_EQ(h.Findings(), (std::vector<std::string>{root + "closed/|msg501 (" + denied + ")",
                                                      root + "locked.com|msg500 (" + denied + ")",
                                                      root + "open.com" + kEicar}));
  }
  // Named on their own in the resource list.
  said.clear();
  h.Driver().ScanResource(root + "locked.com");
  h.Driver().ScanResource(root + "closed/");
  EXPECT_EQ(said, (std::vector<std::string>{root + "locked.com: not scanned: " + denied,
                                            root + "closed/: not entered: " + denied}));
  ::chmod((root + "closed").c_str(), 0700);
}

}  // namespace
}  // namespace kv
