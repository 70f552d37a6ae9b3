// Change notifications with real inotify. Every check tests without waiting
// or waits with a bounded time-out; the events of a file-system step are
// queued when the step returns, so nothing here depends on timing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/inotify/change_watch.h"
#include "tests/internet/watch_test_support.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::AppendToFile;
using test::MakeFolder;
using test::Rename;
using test::WriteFile;

// Each case prepares a watched folder W (and a folder O outside it), opens a
// watch of W, takes one step and tests the signal.
struct StepCase {
  // Printed with every failure so the case can be found.
  const char* name;
  // Runs before the watch is opened, so what it makes already exists when watching begins and is
  // not itself a change.
  std::function<void(const std::string& w, const std::string& o)> prepare;
  // Runs after the watch is opened and may call Test or Rearm on that watch between its own
  // file-system steps.
  std::function<void(const std::string& w, const std::string& o, ChangeWatch& watch)> step;
  // The expected result of Test after the step, for a top-level watch and for a subtree watch.
  bool topLevelSignals;
  bool subtreeSignals;
};

// The table shows that a signal comes from file content, whether written, appended to, cut short
// or moved in finished; an empty file, a removal, a mode change or a new folder gives none, and a
// top-level watch never signals for anything below it.
TEST(ChangeWatch, WhatSignalsAtTheTopLevelAndInTheSubtree) {
  const auto nothing = [](const std::string&, const std::string&) {};
  const auto withSub = [](const std::string& w, const std::string&) { MakeFolder(w + "sub/deeper"); };
  const auto withFile = [](const std::string& w, const std::string&) { WriteFile(w + "f.exe", "MZ"); };
  const StepCase cases[] = {
      {"a new file written", nothing,
       [](auto& w, auto&, auto&) { WriteFile(w + "setup.exe", "MZ..."); }, true, true},
      {"a file appended to", withFile, [](auto& w, auto&, auto&) { AppendToFile(w + "f.exe", "more"); }, true, true},
      {"a file cut short", withFile, [](auto& w, auto&, auto&) { ::truncate((w + "f.exe").c_str(), 0); }, true, true},
      {"a finished download renamed in from outside", nothing,
       [](auto& w, auto& o, auto&) {
         // The file is written outside the watch and only arrives by rename, so the signal can
         // come only from the move into W.
         WriteFile(o + "tool.part", "MZ");
         Rename(o + "tool.part", w + "tool.exe");
       },
       true, true},
      {"an empty file created", nothing, [](auto& w, auto&, auto&) { WriteFile(w + "empty", ""); }, false, false},
      {"a file removed", withFile, [](auto& w, auto&, auto&) { std::filesystem::remove(w + "f.exe"); }, false, false},
      {"a file's permissions changed", withFile,
       [](auto& w, auto&, auto&) { ::chmod((w + "f.exe").c_str(), 0600); }, false, false},
      {"a folder created", nothing, [](auto& w, auto&, auto&) { MakeFolder(w + "new"); }, false, false},
      {"a file written in a subfolder", withSub,
       [](auto& w, auto&, auto&) { WriteFile(w + "sub/deeper/x.doc", "x"); }, false, true},
      {"a file written in a folder created after the watch", nothing,
       [](auto& w, auto&, ChangeWatch& watch) {
         // The Test in between checks that making the folder alone gives no signal, before the
         // file is written in it.
         MakeFolder(w + "new");
         EXPECT_FALSE(watch.Test());
         WriteFile(w + "new/x.zip", "PK");
       },
       false, true},
      {"folders and a file made before the watch reads the events", nothing,
       [](auto& w, auto&, auto&) {
         // No Test comes between making the folders and writing the file, so the subtree watch
         // must still catch a file in folders it had not yet added.
         MakeFolder(w + "a/b/c");
         WriteFile(w + "a/b/c/x.exe", "MZ");
       },
       false, true},
      {"a folder of files moved in", nothing,
       [](auto& w, auto& o, auto&) {
         // The file is written while its folder is still outside, so W sees only the folder
         // arriving; that counts in subtree scope but not at the top level.
         MakeFolder(o + "unpacked");
         WriteFile(o + "unpacked/x.exe", "MZ");
         Rename(o + "unpacked", w + "unpacked");
       },
       false, true},
      {"a subfolder moved within the tree, then written in", withSub,
       [](auto& w, auto&, ChangeWatch& watch) {
         // Rearm drops what the rename queued, so the signal tested afterwards comes only from the
         // write at the new path.
         Rename(w + "sub", w + "moved");
         watch.Rearm();
         WriteFile(w + "moved/deeper/x.exe", "MZ");
       },
       false, true},
      {"a subfolder moved out of the tree, then written in", withSub,
       [](auto& w, auto& o, ChangeWatch& watch) {
         // Once the subfolder has left the tree, writes under it give no signal, even in subtree
         // scope.
         Rename(w + "sub", o + "away");
         watch.Rearm();
         WriteFile(o + "away/deeper/x.exe", "MZ");
       },
       false, false},
      {"a file written behind a link to a folder outside", nothing,
       [](auto& w, auto& o, ChangeWatch& watch) {
         // The link is not followed: a write in the folder it points to gives no signal in either
         // scope.
         std::filesystem::create_directory_symlink(o, w + "link");
         watch.Rearm();
         WriteFile(o + "x.exe", "MZ");
       },
       false, false},
      {"a file written outside", nothing, [](auto&, auto& o, auto&) { WriteFile(o + "x.exe", "MZ"); }, false, false},
  };
  // Each case and scope gets fresh scratch folders, so no case's leftovers can feed the next one's
  // signal.
  for (const StepCase& c : cases) {
    for (const WatchScope scope : {WatchScope::TopLevel, WatchScope::Subtree}) {
      const bool subtree = scope == WatchScope::Subtree;
      test::ScratchFolder watched, outside;
      c.prepare(watched.Folder(), outside.Folder());
      std::optional<ChangeWatch> watch = ChangeWatch::Open(watched.Folder(), scope);
      ASSERT_TRUE(watch) << c.name;
      c.step(watched.Folder(), outside.Folder(), *watch);
      EXPECT_EQ(watch->Test(), subtree ? c.subtreeSignals : c.topLevelSignals)
          << c.name << (subtree ? " (subtree)" : " (top level)");
    }
  }
}

// Test only reads the signal, and testing does not clear it; Rearm clears it and also drops the
// events queued before it, whether they were tested or not.
TEST(ChangeWatch, TheSignalStaysUntilRearmWhichDrainsWhatCameBefore) {
  test::ScratchFolder folder;
  std::optional<ChangeWatch> opened = ChangeWatch::Open(folder.Folder(), WatchScope::TopLevel);
  ASSERT_TRUE(opened);
  ChangeWatch& watch = *opened;
  EXPECT_FALSE(watch.Test());

  WriteFile(folder / "a.exe", "MZ");
  EXPECT_TRUE(watch.Test());
  EXPECT_TRUE(watch.Test()) << "testing does not clear the signal";
  watch.Rearm();
  EXPECT_FALSE(watch.Test());

  WriteFile(folder / "b.exe", "MZ");  // not tested before the re-arm
  watch.Rearm();
  EXPECT_FALSE(watch.Test());

  AppendToFile(folder / "b.exe", "more");
  EXPECT_TRUE(watch.Test()) << "a change after the re-arm signals again";
}

// The empty path, a missing folder, a regular file and a path under a missing folder each give no
// watch, in either scope.
TEST(ChangeWatch, AFolderThatCannotBeWatchedGivesNoWatch) {
  test::ScratchFolder folder;
  WriteFile(folder / "file", "x");
  const std::string cases[] = {"", folder / "missing", folder / "file", folder / "missing/deeper"};
  for (const std::string& path : cases) {
    for (const WatchScope scope : {WatchScope::TopLevel, WatchScope::Subtree}) {
      EXPECT_FALSE(ChangeWatch::Open(path, scope)) << "'" << path << "'";
    }
  }
}

TEST(ChangeWatch, AFolderWithoutAccessGivesNoWatch) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser has access everywhere (unprivileged_cases runs this as an ordinary user)";
  test::ScratchFolder folder;
  MakeFolder(folder / "closed");
  ::chmod((folder / "closed").c_str(), 0);
  // With mode 0 the folder cannot be read, so opening a watch on it fails; the mode is set back to
  // 0700 afterwards.
  EXPECT_FALSE(ChangeWatch::Open(folder / "closed", WatchScope::TopLevel));
  ::chmod((folder / "closed").c_str(), 0700);
}

// The count is the watched folder plus every folder below it: root, a, a/b and c make 4; adding
// c/d and c/d/e makes 6; removing a and a/b gives 4 again; Test brings the count up to date
// without signalling.
TEST(ChangeWatch, ASubtreeWatchFollowsItsFolders) {
  test::ScratchFolder folder;
  MakeFolder(folder / "a/b");
  MakeFolder(folder / "c");
  std::optional<ChangeWatch> opened = ChangeWatch::Open(folder.Folder(), WatchScope::Subtree);
  ASSERT_TRUE(opened);
  ChangeWatch& watch = *opened;
  EXPECT_EQ(watch.WatchedFolders(), 4u);
  MakeFolder(folder / "c/d/e");
  EXPECT_FALSE(watch.Test());
  EXPECT_EQ(watch.WatchedFolders(), 6u);
  std::filesystem::remove_all(folder / "a");
  EXPECT_FALSE(watch.Test());
  EXPECT_EQ(watch.WatchedFolders(), 4u);
}

// A watch holds one descriptor whatever its scope: the subtree watch here covers seven folders yet
// adds only one.
TEST(ChangeWatch, EachWatchIsOneDescriptorGivenBackWhenClosed) {
  test::ScratchFolder folder;
  for (const char* sub : {"a/b/c", "d/e", "f"}) MakeFolder(folder / sub);
  const int before = test::OpenDescriptors();
  {
    std::optional<ChangeWatch> subtree = ChangeWatch::Open(folder.Folder(), WatchScope::Subtree);
    std::optional<ChangeWatch> topLevel = ChangeWatch::Open(folder.Folder(), WatchScope::TopLevel);
    ASSERT_TRUE(subtree && topLevel);
    EXPECT_EQ(test::OpenDescriptors(), before + 2);

    // Moving a watch hands its descriptor to the target and leaves the source closed, so the count
    // stays the same.
    ChangeWatch moved = std::move(*subtree);
    EXPECT_FALSE(subtree->IsOpen());
    EXPECT_EQ(test::OpenDescriptors(), before + 2);
    moved = std::move(*topLevel);  // closes the watch it held
    EXPECT_EQ(test::OpenDescriptors(), before + 1);

    // Close gives the descriptor back at once, and the watch's later destruction at the end of the
    // block closes nothing more.
    moved.Close();
    EXPECT_EQ(test::OpenDescriptors(), before);
    WriteFile(folder / "x.exe", "MZ");
    EXPECT_FALSE(moved.Test()) << "a closed watch never signals";
  }
  EXPECT_EQ(test::OpenDescriptors(), before);
}

// WaitForAnyChange gives the index of the first signalled watch in the array, or nullopt when none
// signals within the time-out; with 0ms it only looks at what has already come in.
TEST(WaitForAnyChange, TheLowestSignalledWatchWins) {
  test::ScratchFolder a, b, c;
  std::optional<ChangeWatch> watchA = ChangeWatch::Open(a.Folder(), WatchScope::TopLevel);
  std::optional<ChangeWatch> watchB = ChangeWatch::Open(b.Folder(), WatchScope::Subtree);
  std::optional<ChangeWatch> watchC = ChangeWatch::Open(c.Folder(), WatchScope::TopLevel);
  ASSERT_TRUE(watchA && watchB && watchC);
  ChangeWatch* const watches[] = {&*watchA, &*watchB, &*watchC};

  EXPECT_EQ(WaitForAnyChange(watches, 0ms), std::nullopt);
  EXPECT_EQ(WaitForAnyChange(watches, 20ms), std::nullopt) << "a bounded wait with no change times out";

  WriteFile(c / "x.exe", "MZ");
  WriteFile(b / "y.exe", "MZ");
  // Both b and c have changed, so index 1 wins; only after b is rearmed does index 2 come out.
  EXPECT_EQ(WaitForAnyChange(watches, 0ms), 1u);
  watchB->Rearm();
  EXPECT_EQ(WaitForAnyChange(watches, 0ms), 2u);
  watchC->Rearm();
  EXPECT_EQ(WaitForAnyChange(watches, 0ms), std::nullopt);

  // A folder created is an event but no change: the wait goes on to its end.
  MakeFolder(b / "new");
  EXPECT_EQ(WaitForAnyChange(watches, 20ms), std::nullopt);
  WriteFile(a / "z.exe", "MZ");
  // The long time-out only bounds the wait, since the change in a has already been queued.
  EXPECT_EQ(WaitForAnyChange(watches, 1000ms), 0u);
}

// An empty list and a list of closed watches both return nullopt at once instead of waiting out
// the full minute.
TEST(WaitForAnyChange, NothingToWaitOnFailsAtOnce) {
  test::ScratchFolder folder;
  std::optional<ChangeWatch> closed = ChangeWatch::Open(folder.Folder(), WatchScope::TopLevel);
  ASSERT_TRUE(closed);
  closed->Close();
  ChangeWatch* const onlyClosed[] = {&*closed};
  EXPECT_EQ(WaitForAnyChange({}, 60000ms), std::nullopt);
  EXPECT_EQ(WaitForAnyChange(onlyClosed, 60000ms), std::nullopt);
}

}  // namespace
}  // namespace kv
