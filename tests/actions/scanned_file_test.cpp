// Actions on the files a real scan found: both files of one name kept, the
// way back to a file never redirected by a link put in after the scan, paths
// beyond PATH_MAX, and names that hold "-->" without being archive members.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/action_run.h"
#include "actions/copy_file.h"
#include "actions/scanned_file.h"
#include "report/log_file.h"
#include "tests/actions/action_test_support.h"
#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

using namespace ReportFlags;

// The lines an action works on, by their text.
std::vector<const ReportEntry*> ActedUpon(const ReportList& report) {
  std::vector<const ReportEntry*> entries;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (IsActedUpon(*report.at(i))) entries.push_back(report.at(i));
  }
  return entries;
}

ActionRunEnd RunAction(ReportList& report, InfectedFileAction action, const std::string& destination = {},
                 std::vector<std::string>* problems = nullptr) {
  ScratchFolder driver;
  ActionRequest request;
  request.Action = action;
  request.DestinationFolder = destination;
  request.ProgramFolder = destination;  // where a test puts its cleaner
  ActionHooks hooks;
  hooks.Acted = [problems](const ReportEntry&, const ActionOutcome& outcome) {
    if (problems != nullptr && outcome.Kind == ActionOutcome::Result::Failed) problems->push_back(outcome.Problem);
  };
  return RunInfectedFileAction(report, request, DriverLink(driver / "nobody.sock"), hooks);
}

std::string Zip(const std::string& name, const std::string& bytes) {
  const Bytes archive = ZipWriter().AddDeflated(name, ToBytes(bytes)).Build();
  return std::string(archive.begin(), archive.end());
}

StatusWords Words() {
  StatusWords words;
  words.Infected = "infected by";
  words.Copied = "copied";
  words.Moved = "moved";
  words.To = "to";
  words.ActionFailed = "action failed";
  return words;
}

// Two infected files called alike, found in two folders of one scan, copied or
// moved into one folder: both arrive, and each line says where it went.
TEST(ScannedFileActionTest, TwoInfectedFilesOfOneNameAreBothKept) {
  for (const InfectedFileAction action : {InfectedFileAction::Copy, InfectedFileAction::Move}) {
    SCOPED_TRACE(static_cast<int>(action));
    ScratchFolder tree;
    ScratchFolder quarantine;
    const std::string first = tree.Write("a/eicar.com", EicarText());
    const std::string second = tree.Write("b/eicar.com", EicarText() + " ");
    ReportList report;
    ScanInto(report, tree.Folder());
    ASSERT_EQ(ActedUpon(report).size(), 2u);

    EXPECT_EQ(RunAction(report, action, quarantine.Folder()), ActionRunEnd::Completed);
    std::vector<std::string> arrived;
    for (const ReportEntry* entry : ActedUpon(report)) {
      ASSERT_TRUE(entry->ActionTarget);
      const std::string source(entry->TextOrEmpty());
      EXPECT_EQ(ReadFile(*entry->ActionTarget), source == first ? EicarText() : EicarText() + " ");
      EXPECT_EQ(LogLineText(*entry, Words()), source + " infected by " + std::string(entry->DetailOrEmpty()) + " " +
                                                   (action == InfectedFileAction::Move ? "moved" : "copied") +
                                                   " to " + *entry->ActionTarget);
      arrived.push_back(FileNamePart(*entry->ActionTarget));
      EXPECT_EQ(Exists(source), action == InfectedFileAction::Copy);
    }
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<std::string>{"eicar.com", "eicar.com.001"}));
  }
}

// Between the scan and the action, a folder on the way to the file becomes a
// link to another folder holding a file of the same name, or the file itself
// is replaced: no action reaches anything but the file the scan found.
TEST(ScannedFileActionTest, NothingPutInPlaceAfterTheScanIsActedUpon) {
  const struct {
    const char* name;
    // Swaps what the scan saw; `tree` is the scanned folder, `elsewhere` a
    // folder outside it.
    void (*swap)(const std::string& tree, const std::string& elsewhere);
  } swaps[] = {
      {"a folder swapped for a link",
       [](const std::string& tree, const std::string& elsewhere) {
         std::filesystem::rename(tree + "sub", tree + "sub.old");
         std::filesystem::create_directory_symlink(elsewhere, tree + "sub");
       }},
      {"the folder above swapped for a link",
       [](const std::string& tree, const std::string& elsewhere) {
         std::filesystem::rename(tree + "sub", tree + "sub.old");
         std::filesystem::create_directory(tree + "sub");
         std::filesystem::create_directory_symlink(elsewhere, tree + "sub/deep");
       }},
      {"the file replaced by a link",
       [](const std::string& tree, const std::string& elsewhere) {
         std::filesystem::remove(tree + "sub/deep/eicar.com");
         std::filesystem::create_symlink(elsewhere + "eicar.com", tree + "sub/deep/eicar.com");
       }},
      {"the file replaced by a hard link",
       [](const std::string& tree, const std::string& elsewhere) {
         std::filesystem::remove(tree + "sub/deep/eicar.com");
         std::filesystem::create_hard_link(elsewhere + "eicar.com", tree + "sub/deep/eicar.com");
       }},
  };
  const InfectedFileAction actions[] = {InfectedFileAction::Copy, InfectedFileAction::Move, InfectedFileAction::Delete,
                                        InfectedFileAction::ChangeExtension, InfectedFileAction::Clean};
  for (const auto& swap : swaps) {
    for (const InfectedFileAction action : actions) {
      SCOPED_TRACE(std::string(swap.name) + ", action " + std::to_string(static_cast<int>(action)));
      ScratchFolder tree;
      ScratchFolder elsewhere;
      ScratchFolder quarantine;
      // A cleaner that would wipe whatever it is given.
      WriteCleaner(quarantine.Folder(), "printf wiped > \"$1\"; exit 1");
      tree.Write("sub/deep/eicar.com", EicarText());
      // What the link leads to: a file of the same name, and one a level up.
      elsewhere.Write("eicar.com", "the user's own file");
      elsewhere.Write("deep/eicar.com", "the user's own file");
      ReportList report;
      ScanInto(report, tree.Folder());
      ASSERT_EQ(ActedUpon(report).size(), 1u);

      swap.swap(tree.Folder(), elsewhere.Folder());
      std::vector<std::string> problems;
      EXPECT_EQ(RunAction(report, action, quarantine.Folder(), &problems), ActionRunEnd::Completed);
      EXPECT_EQ(problems.size(), 1u);
      const ReportEntry& entry = *ActedUpon(report).front();
      EXPECT_TRUE(action == InfectedFileAction::Clean ? (entry.Flags & rfCleanFailed) != 0 : entry.ActionFailed);
      EXPECT_EQ(entry.Flags & (rfCopied | rfMoved | rfDeleted | rfCleaned), 0u);
      EXPECT_EQ(entry.TextOrEmpty(), tree / "sub/deep/eicar.com");
      for (const char* name : {"eicar.com", "deep/eicar.com"}) EXPECT_EQ(elsewhere.Read(name), "the user's own file");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.Path()), {}), 2);
      EXPECT_FALSE(Exists(quarantine / "args.txt"));  // the cleaner never ran
      std::filesystem::remove(quarantine / "RTML.EXE");
      EXPECT_TRUE(std::filesystem::is_empty(quarantine.Path()));
    }
  }
}

// A path beyond PATH_MAX, which the scan walks to folder by folder: every
// action reaches the file (Delete passed it over unsaid).
TEST(ScannedFileActionTest, PathsLongerThanPathMaxAreActedUpon) {
  const std::string longName(200, 'd');
  for (const InfectedFileAction action :
       {InfectedFileAction::Delete, InfectedFileAction::ChangeExtension, InfectedFileAction::Move}) {
    SCOPED_TRACE(static_cast<int>(action));
    ScratchFolder tree;
    ScratchFolder quarantine;
    // Made folder by folder: no call here takes the whole path.
    int folder = ::open(tree.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string relative;
    while (relative.size() <= PATH_MAX) {
      ASSERT_EQ(::mkdirat(folder, longName.c_str(), 0755), 0);
      const int next = ::openat(folder, longName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = next;
      relative += longName + "/";
    }
    const int file = ::openat(folder, "eicar.com", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, EicarText().data(), EicarText().size()), static_cast<ssize_t>(EicarText().size()));
    ::close(file);

    ReportList report;
    ScanInto(report, tree.Folder());
    ASSERT_EQ(ActedUpon(report).size(), 1u);
    const ReportEntry& entry = *ActedUpon(report).front();
    ASSERT_EQ(entry.TextOrEmpty(), tree.Folder() + relative + "eicar.com");

    std::vector<std::string> problems;
    EXPECT_EQ(RunAction(report, action, quarantine.Folder(), &problems), ActionRunEnd::Completed);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(entry.ActionFailed);
    struct stat info {};
    const bool stillThere = ::fstatat(folder, "eicar.com", &info, 0) == 0;
    EXPECT_FALSE(stillThere);
    if (action == InfectedFileAction::ChangeExtension) {
      EXPECT_EQ(::fstatat(folder, "eicar.Vom", &info, 0), 0);
      EXPECT_EQ(entry.TextOrEmpty(), tree.Folder() + relative + "eicar.Vom");
    }
    if (action == InfectedFileAction::Move) {
      EXPECT_EQ(quarantine.Read("eicar.com"), EicarText());
    }

    // Taken apart from the bottom, climbing through "..": the scratch folder
    // cannot remove what lies beyond PATH_MAX.
    ::unlinkat(folder, "eicar.Vom", 0);
    for (std::size_t level = 0; level < relative.size() / (longName.size() + 1); ++level) {
      const int parent = ::openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      folder = parent;
      EXPECT_EQ(::unlinkat(folder, longName.c_str(), AT_REMOVEDIR), 0);
    }
    ::close(folder);
  }
}

// A file whose name holds "-->" is a file like any other; a line that names
// a member inside an archive is not, even with a file of that name beside it.
TEST(ScannedFileActionTest, ANameWithAnArrowIsAFileAndAMemberIsNot) {
  ScratchFolder tree;
  const std::string arrow = tree.Write("notes-->old.com", EicarText());
  const std::string outer = tree.Write("outer.zip", Zip("inner.zip", Zip("eicar.com", EicarText())));
  // A look-alike of the nested archive's line, which must not be touched.
  const std::string lookAlike = tree.Write("outer.zip-->inner.zip", "the user's own file");
  ReportList report;
  ScanInto(report, tree.Folder());

  std::vector<std::string> nested;
  for (std::size_t i = 0; i < report.size(); ++i) {
    const ReportEntry& entry = *report.at(i);
    if (IsActedUpon(entry.Flags) && !IsActedUpon(entry)) nested.emplace_back(entry.TextOrEmpty());
  }
  EXPECT_EQ(nested, std::vector<std::string>{lookAlike});

  std::vector<std::string> problems;
  EXPECT_EQ(RunAction(report, InfectedFileAction::Delete, {}, &problems), ActionRunEnd::Completed);
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(Exists(arrow));
  EXPECT_FALSE(Exists(outer));
  EXPECT_EQ(ReadFile(lookAlike), "the user's own file");
  for (std::size_t i = 0; i < report.size(); ++i) {
    const ReportEntry& entry = *report.at(i);
    EXPECT_EQ((entry.Flags & rfDeleted) != 0, IsActedUpon(entry)) << entry.TextOrEmpty();
    EXPECT_FALSE(entry.ActionFailed);
  }
}

// With several scanning threads the lines keep the way back to their files.
TEST(ScannedFileActionTest, AScanOnSeveralThreadsLeadsBackToItsFiles) {
  ScratchFolder tree;
  for (int i = 0; i < 6; ++i) tree.Write("f" + std::to_string(i) + ".com", EicarText());
  ReportList report;
  ScanInto(report, tree.Folder(), 3);
  ASSERT_EQ(ActedUpon(report).size(), 6u);
  EXPECT_EQ(RunAction(report, InfectedFileAction::Delete), ActionRunEnd::Completed);
  EXPECT_TRUE(std::filesystem::is_empty(tree.Path()));
}

}  // namespace
}  // namespace kv::test
