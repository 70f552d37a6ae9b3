// Internet mode's watches of the download folders, with real inotify: which
// folders take slots, which request each poll posts, and that switching the
// mode off gives back every descriptor.

#include <gtest/gtest.h>

#include <filesystem>

#include "session/internet/watch_table.h"
#include "tests/internet/watch_test_support.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::MakeFolder;
using test::WriteFile;

// The standard antivirus test file.
constexpr const char* kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// Each test gets a fresh scratch folder as root and one table; the profile passed to StartWatching
// is root/KARVELON.INI, which these fixture tests never create, so the table runs without
// settings.
class WatchTableTest : public testing::Test {
 protected:
  // Folders 0 .. count-1 of the download list, under the test's folder.
  std::vector<std::string> MakeFolders(int count) {
    std::vector<std::string> folders;
    for (int i = 0; i < count; ++i) {
      // Folder i is root/download<i>, so an entry's list index matches the number in its name,
      // which the rebuild test relies on.
      folders.push_back(root / ("download" + std::to_string(i)));
      MakeFolder(folders.back());
    }
    return folders;
  }

  void Start(const std::vector<std::string>& folders, const std::vector<MountPoint>& mounts = {}) {
    table.StartWatching(folders, ProfileFile(root / "KARVELON.INI"), mounts);
  }

  // The folder indexes requested by `ticks` polls, one poll per tick.
  std::vector<int> Poll(int ticks = 1) {
    std::vector<int> requested;
    // Each tick is one PollDownloadFolders call, and the callback gets the list index of each
    // folder the table asks to scan on that tick.
    for (int i = 0; i < ticks; ++i) PollDownloadFolders(table, [&](int folder) { requested.push_back(folder); });
    return requested;
  }

  std::vector<int> SlotFolders() const {
    std::vector<int> indexes;
    for (const WatchSlot& slot : table.Slots()) indexes.push_back(slot.FolderIndex);
    return indexes;
  }

  test::ScratchFolder root;
  WatchTable table;
};

TEST_F(WatchTableTest, AFolderDeletedAndMadeAgainIsStillWatched) {
  struct Case {
    const char* name;
    bool driveRoot;  // watched at its top level only
  };
  for (const Case c : {Case{"a folder with its subtree", false}, Case{"a drive root", true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = MakeFolders(1)[0];
    // In the drive-root case the folder itself is declared a mount point, so only its top level is
    // watched.
    const std::vector<MountPoint> mounts =
        c.driveRoot ? std::vector<MountPoint>{{folder, "/dev/test", "ext4"}} : std::vector<MountPoint>{};
    Start({folder}, mounts);

    // Deleting the watched folder asks for no scan, and neither does making it again empty; once a
    // file is written into it, the folder is requested exactly once over two ticks.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Poll(), std::vector<int>{});
    MakeFolder(folder);
    EXPECT_EQ(Poll(), std::vector<int>{}) << "an empty folder made again is no download";
    WriteFile(folder + "/a.exe", "MZ");
    EXPECT_EQ(Poll(2), std::vector<int>{0});

    // Made again with a file in it already (moved in whole).
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Poll(), std::vector<int>{});
    const std::string prepared = root / "prepared";
    MakeFolder(prepared);
    WriteFile(prepared + "/b.exe", "MZ");
    // The folder comes back by rename with its file already inside, so nothing is written under a
    // new watch, yet a scan is still requested.
    test::Rename(prepared, folder);
    EXPECT_EQ(Poll(2), std::vector<int>{0});
    std::filesystem::remove_all(folder);
    table.StopWatching();
  }
}

TEST_F(WatchTableTest, OnlyTheFirstElevenFoldersAreWatched) {
  const std::vector<std::string> folders = MakeFolders(13);
  Start(folders);
  // Of 13 usable folders only the first eleven in list order get slots, and writes into folders 11
  // and 12 are never requested.
  EXPECT_EQ(table.WatchCount(), 11);
  EXPECT_EQ(SlotFolders(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  WriteFile(folders[11] + "/a.exe", "MZ");
  WriteFile(folders[12] + "/b.exe", "MZ");
  EXPECT_EQ(Poll(3), std::vector<int>{});
  WriteFile(folders[10] + "/c.exe", "MZ");
  EXPECT_EQ(Poll(3), std::vector<int>{10});
}

TEST_F(WatchTableTest, AFolderThatCannotBeWatchedTakesNoSlot) {
  std::vector<std::string> folders = MakeFolders(2);
  WriteFile(root / "a-file", "x");
  // The list becomes download0, missing, a-file, "", download1: a path that does not exist, a
  // regular file and an empty entry get no slot, and download1 keeps its list index 4.
  folders.insert(folders.begin() + 1, {root / "missing", root / "a-file", ""});
  Start(folders);
  EXPECT_EQ(SlotFolders(), (std::vector<int>{0, 4}));

  WriteFile(folders[4] + "/x.exe", "MZ");
  EXPECT_EQ(Poll(2), std::vector<int>{4}) << "the slot posts the folder's own index";
}

TEST_F(WatchTableTest, TheTestFileWrittenIntoAFolderRequestsAScanOfThatFolder) {
  const std::vector<std::string> folders = MakeFolders(3);
  Start(folders);
  EXPECT_EQ(Poll(), std::vector<int>{});

  WriteFile(folders[1] + "/eicar.com", kEicar);
  const std::vector<int> requested = Poll(3);
  ASSERT_EQ(requested, std::vector<int>{1});
  // The file is still there after the request, so a poll only asks for a scan and leaves the
  // folder's contents alone.
  EXPECT_TRUE(std::filesystem::exists(folders[requested[0]] + "/eicar.com"));
}

TEST_F(WatchTableTest, TwoFoldersChangingInOneTickAreRequestedOnConsecutiveTicks) {
  const std::vector<std::string> folders = MakeFolders(3);
  Start(folders);
  WriteFile(folders[2] + "/late.exe", "MZ");
  WriteFile(folders[0] + "/early.exe", "MZ");
  // Folder 2 was written first, but folder 0 is requested first, and only one folder is requested
  // per tick.
  EXPECT_EQ(Poll(), std::vector<int>{0});
  EXPECT_EQ(Poll(), std::vector<int>{2});
  EXPECT_EQ(Poll(), std::vector<int>{});

  // A folder that changes again while its scan waits is signalled again.
  WriteFile(folders[0] + "/again.exe", "MZ");
  EXPECT_EQ(Poll(2), std::vector<int>{0});
}

TEST_F(WatchTableTest, RemovingAFolderRebuildsTheSlotsWithTheCurrentIndexes) {
  std::vector<std::string> folders = MakeFolders(3);
  Start(folders);
  EXPECT_EQ(SlotFolders(), (std::vector<int>{0, 1, 2}));

  // Removing an entry goes through stop and start; the slot for download2 then carries index 1,
  // and download1, no longer in the list, is not watched.
  table.StopWatching();
  folders.erase(folders.begin() + 1);
  Start(folders);
  EXPECT_EQ(SlotFolders(), (std::vector<int>{0, 1}));
  EXPECT_EQ(table.Slots()[1].Watch.Folder(), root / "download2");

  WriteFile(root / "download1/gone.exe", "MZ");
  WriteFile(root / "download2/kept.exe", "MZ");
  EXPECT_EQ(Poll(3), std::vector<int>{1});
}

TEST_F(WatchTableTest, ANewSubfolderOfADownloadFolderIsWatchedToo) {
  const std::vector<std::string> folders = MakeFolders(1);
  Start(folders);
  MakeFolder(folders[0] + "/new");
  // Making the subfolder requests nothing, but a file written in it is requested on the next poll,
  // so the new subfolder came under watch.
  EXPECT_EQ(Poll(), std::vector<int>{});
  WriteFile(folders[0] + "/new/setup.exe", "MZ");
  EXPECT_EQ(Poll(), std::vector<int>{0});
}

TEST_F(WatchTableTest, SwitchingOffClosesExactlyTheHandlesOpened) {
  const std::vector<std::string> folders = MakeFolders(4);
  MakeFolder(folders[0] + "/a/b/c");
  // Counted after the nested folders exist; four folders cost exactly four descriptors despite
  // folder 0's three-level subtree, so the count grows per folder, not per subfolder.
  const int before = test::OpenDescriptors();

  Start(folders);
  EXPECT_EQ(test::OpenDescriptors(), before + 4);
  table.StopWatching();
  EXPECT_EQ(table.WatchCount(), 0);
  EXPECT_EQ(test::OpenDescriptors(), before);

  Start(folders);
  EXPECT_EQ(test::OpenDescriptors(), before + 4) << "switching on again opens new handles";
  Start(folders);
  EXPECT_EQ(test::OpenDescriptors(), before + 4) << "starting again replaces the watches held";
  WriteFile(folders[3] + "/x.exe", "MZ");
  EXPECT_EQ(Poll(), std::vector<int>{3});
  table.StopWatching();
  EXPECT_EQ(test::OpenDescriptors(), before);
  EXPECT_EQ(Poll(), std::vector<int>{});
}

// A drive root is a mount point; the tests declare their own folder one.
TEST_F(WatchTableTest, ADriveRootIsWatchedAtItsTopLevelUnlessSubIsTrue) {
  struct Case {
    const char* settings;  // nullptr: no settings file
    const char* entry;     // the list entry, relative to the test folder
    bool subfolderSignals;
  };
  // The entry folder/drive is a declared mount point, and a trailing slash still matches it;
  // section and key are matched without regard to case, and only a SUB value of 1 extends the
  // watch to the drive's subfolders.
  const Case cases[] = {
      {nullptr, "drive", false},
      {"[Internet]\r\nSUB=0\r\n", "drive/", false},
      {"[Internet]\r\nSUB=1\r\n", "drive", true},
      {"[internet]\r\nsub=1\r\n", "drive/", true},
      {"[Internet]\r\nSUB=yes\r\n", "drive", false},
      {nullptr, "drive/sub", true},  // a folder inside the drive is no drive root
  };
  for (const Case& c : cases) {
    test::ScratchFolder folder;
    MakeFolder(folder / "drive/sub/deeper");
    if (c.settings) folder.Write("KARVELON.INI", c.settings);
    const std::vector<MountPoint> mounts = {{"/", "/dev/sda1", "ext4"}, {folder / "drive", "/dev/sdb1", "vfat"}};
    WatchTable drives;
    drives.StartWatching({folder / c.entry}, ProfileFile(folder / "KARVELON.INI"), mounts);
    // Every case gives one slot; the first write, two levels below the entry, signals only when
    // the subtree is watched.
    ASSERT_EQ(drives.WatchCount(), 1) << c.entry;

    int requests = 0;
    WriteFile(folder / "drive/sub/deeper/x.exe", "MZ");
    PollDownloadFolders(drives, [&](int) { ++requests; });
    EXPECT_EQ(requests, c.subfolderSignals ? 1 : 0) << (c.settings ? c.settings : "no settings") << c.entry;

    WriteFile(drives.Slots()[0].Watch.Folder() + "/y.exe", "MZ");  // the entry's top level always signals
    PollDownloadFolders(drives, [&](int) { ++requests; });
    // The count is cumulative, so the top-level write adds exactly one request in every case.
    EXPECT_EQ(requests, c.subfolderSignals ? 2 : 1) << c.entry;
  }
}

// A single trailing slash is dropped except from "/"; a folder equal to a mount point's path is a
// drive root, while a folder below it or elsewhere is not; an empty entry gives an empty folder.
TEST(WatchTarget, OneTrailingSlashGoesAndMountPointsAreDriveRoots) {
  const std::vector<MountPoint> mounts = {{"/", "/dev/sda1", "ext4"}, {"/media/usb", "/dev/sdb1", "vfat"}};
  struct Case {
    const char* entry;
    const char* folder;
    bool driveRoot;
  };
  const Case cases[] = {
      {"/", "/", true},
      {"/media/usb/", "/media/usb", true},
      {"/media/usb", "/media/usb", true},
      {"/media/usb/downloads/", "/media/usb/downloads", false},
      {"/home/user/Downloads", "/home/user/Downloads", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const WatchTarget target = WatchTargetOf(c.entry, mounts);
    EXPECT_EQ(target.Folder, c.folder) << c.entry;
    EXPECT_EQ(target.DriveRoot, c.driveRoot) << c.entry;
  }
}

TEST_F(WatchTableTest, TheDrainReArmsEverySignalledSlot) {
  const std::vector<std::string> folders = MakeFolders(3);
  Start(folders);
  // Both signalled folders are drained with no wait, and the poll afterwards requests neither, so
  // the drain consumes what a poll would have asked for.
  WriteFile(folders[0] + "/SAFEBOOT", std::string(1024, '\0'));
  WriteFile(folders[2] + "/x.exe", "MZ");
  table.DrainWatches(0ms);
  EXPECT_EQ(Poll(), std::vector<int>{});

  // A later write into folder 1 is consumed the same way by a 20 ms drain, so the slots still
  // signal after a drain.
  WriteFile(folders[1] + "/y.exe", "MZ");
  table.DrainWatches(20ms);
  EXPECT_EQ(Poll(), std::vector<int>{});

  WatchTable empty;
  empty.DrainWatches(60000ms);  // no slots: the wait fails at once
}

}  // namespace
}  // namespace kv
