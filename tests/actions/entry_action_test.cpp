// One action on one report entry: the file operation and the outcome flag.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "actions/copy_file.h"
#include "actions/entry_action.h"
#include "actions/extension_change.h"
#include "tests/actions/action_test_support.h"
#include "tests/compound/compound_writer.h"

namespace kv::test {
namespace {

using namespace ReportFlags;

// Starting flags for an ordinary scanned line; every test checks that an action only ORs its own
// outcome flag onto them and leaves the other bits as they were.
constexpr std::uint32_t kInfectedFileFlags = 0x00010001;
// Lines with this flag set, or with kAutoMacroFlags, are cleaned by the macro removal inside the
// program rather than by the outside cleaner, as CleaningADocumentRemovesItsMacros shows.
constexpr std::uint32_t kMacroVirusFlags = 0x40010001;
constexpr std::uint32_t kAutoMacroFlags = 0x10010001;

// The line a scan of the file's folder makes for it.
ReportEntry Entry(const std::string& path, std::uint32_t flags = kInfectedFileFlags) {
  // ScannedEntry gives the line an Origin; NestedNamesAndMissingFilesFailEveryAction clears it to
  // make a line that no action may touch.
  return ScannedEntry(path, flags);
}

// An empty destination is enough for the actions that stay in place: Delete, ChangeExtension and
// Clean.
ActionRequest Request(InfectedFileAction action, const std::string& destination = {}) {
  ActionRequest request;
  request.Action = action;
  request.DestinationFolder = destination;
  return request;
}

// When the extension has at least two letters, the letter right after the last dot becomes V and
// the rest keep their case, so prog.exe becomes prog.Vxe. With no extension, a one-letter one or a
// bare dot, .VIR is added instead. Only a dot in the file name counts, so /x.dir/A gets .VIR.
TEST(ChangedExtensionTest, FirstLetterAfterTheDotBecomesV) {
  const struct {
    const char* path;
    const char* renamed;
  } cases[] = {
      {"/x/A.EXE", "/x/A.VXE"},      {"/x/A.COM", "/x/A.VOM"},       {"/x/A.DOC", "/x/A.VOC"},
      {"/x/A", "/x/A.VIR"},          {"/x/A.C", "/x/A.VIR"},         {"/x/A.", "/x/A.VIR"},
      {"/x/a.tar.gz", "/x/a.tar.Vz"}, {"/x.dir/A", "/x.dir/A.VIR"}, {"/x/prog.exe", "/x/prog.Vxe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChangedExtensionPath(c.path), c.renamed) << c.path;
}

TEST(ChangedExtensionTest, AGivenExtensionReplacesTheOneThereIs) {
  const struct {
    const char* path;
    const char* renamed;
  } cases[] = {{"/x/A.EXE", "/x/A.vir"}, {"/x/A", "/x/A.vir"}, {"/x.dir/a.tar.gz", "/x.dir/a.tar.vir"}};
  for (const auto& c : cases) EXPECT_EQ(ChangedExtensionPath(c.path, "vir"), c.renamed) << c.path;
}

// B and C.C take the .VIR path and A.EXE the V-letter one. In each case the entry's text follows
// the rename and its flags stay as they were, so ChangeExtension sets no outcome flag.
TEST(EntryActionTest, ChangeOfExtensionRenamesAndTheEntryFollows) {
  ScratchFolder scratch;
  for (const char* name : {"A.EXE", "B", "C.C"}) {
    const std::string path = scratch / name;
    WriteFile(path, name);
    ReportEntry entry = Entry(path);
    ActOnEntry(entry, Request(InfectedFileAction::ChangeExtension));
    const std::string renamed = ChangedExtensionPath(path);
    EXPECT_EQ(entry.TextOrEmpty(), renamed);
    EXPECT_EQ(entry.Flags, kInfectedFileFlags);
    EXPECT_EQ(ReadFile(renamed), name);
    EXPECT_FALSE(Exists(path));
  }
}

// When the renamed path is already taken, both files and the entry's text are left as they were;
// the outcome kind is not checked here.
TEST(EntryActionTest, ChangeOfExtensionNeverReplacesAFile) {
  ScratchFolder scratch;
  WriteFile(scratch / "A.EXE", "virus");
  WriteFile(scratch / "A.VXE", "someone's own file");
  ReportEntry entry = Entry(scratch / "A.EXE");
  ActOnEntry(entry, Request(InfectedFileAction::ChangeExtension));
  EXPECT_EQ(entry.TextOrEmpty(), scratch / "A.EXE");
  EXPECT_EQ(ReadFile(scratch / "A.EXE"), "virus");
  EXPECT_EQ(ReadFile(scratch / "A.VXE"), "someone's own file");
}

// A whole copy into another folder sets rfCopied, and ActionTarget becomes the destination folder
// plus the file's name.
TEST(EntryActionTest, CopyMarksWholeCopiesOnly) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0755), 0);
  WriteFile(scratch / "A.EXE", "virus");

  ReportEntry copied = Entry(scratch / "A.EXE");
  EXPECT_EQ(ActOnEntry(copied, Request(InfectedFileAction::Copy, scratch / "to/")).Kind, ActionOutcome::Result::Done);
  EXPECT_EQ(copied.Flags, kInfectedFileFlags | rfCopied);
  EXPECT_EQ(copied.ActionTarget, scratch / "to/A.EXE");
  EXPECT_FALSE(copied.ActionFailed);
  EXPECT_EQ(ReadFile(scratch / "to/A.EXE"), "virus");

  // Into the folder it is in: refused, no flag, and the line says it failed.
  ReportEntry sameFolder = Entry(scratch / "A.EXE");
  // The destination is the source's own folder, so the copy would land on the file itself. It is
  // refused before anything is written.
  const ActionOutcome refused = ActOnEntry(sameFolder, Request(InfectedFileAction::Copy, scratch.Folder()));
  EXPECT_EQ(refused.Kind, ActionOutcome::Result::Failed);
  EXPECT_FALSE(refused.Problem.empty());
  EXPECT_EQ(sameFolder.Flags, kInfectedFileFlags);
  EXPECT_TRUE(sameFolder.ActionFailed);
  EXPECT_FALSE(sameFolder.ActionTarget);
  EXPECT_EQ(ReadFile(scratch / "A.EXE"), "virus");
}

TEST(EntryActionTest, MoveCopiesThenDeletesTheSource) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0755), 0);
  WriteFile(scratch / "A.EXE", "virus");
  std::vector<InfectedFileAction> steps;
  // Collects each step the action shows; a move shows a single Move step, not Copy and then
  // Delete.
  const ShowActionStep record = [&steps](InfectedFileAction step) { steps.push_back(step); };

  ReportEntry entry = Entry(scratch / "A.EXE");
  ActOnEntry(entry, Request(InfectedFileAction::Move, scratch / "to/"), record);
  EXPECT_EQ(entry.Flags, kInfectedFileFlags | rfMoved);
  EXPECT_EQ(ReadFile(scratch / "to/A.EXE"), "virus");
  EXPECT_FALSE(Exists(scratch / "A.EXE"));
  EXPECT_EQ(steps, std::vector<InfectedFileAction>{InfectedFileAction::Move});

  // Once moved, a second move does nothing at all.
  steps.clear();
  // A line that already carries rfMoved is skipped before any step is shown.
  ActOnEntry(entry, Request(InfectedFileAction::Move, scratch / "to/"), record);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(entry.Flags, kInfectedFileFlags | rfMoved);
}

TEST(EntryActionTest, MoveKeepsTheSourceUnlessTheCopyIsWhole) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0755), 0);
  // Two copy blocks, so that a size limit just past the first block lets the copy start and then
  // fail part-way.
  const std::string bytes = PatternBytes(2 * kCopyBlockSize);
  WriteFile(scratch / "A.EXE", bytes);

  // Into its own folder: the copy is refused, so nothing may be deleted.
  ReportEntry sameFolder = Entry(scratch / "A.EXE");
  ActOnEntry(sameFolder, Request(InfectedFileAction::Move, scratch.Folder()));
  EXPECT_EQ(sameFolder.Flags, kInfectedFileFlags);
  EXPECT_EQ(ReadFile(scratch / "A.EXE"), bytes);

  // A copy that fails half-way.
  ReportEntry halfCopied = Entry(scratch / "A.EXE");
  {
    // The limit holds only inside this scope, so it is lifted again before the checks below. The
    // partial copy must be gone and the source must be kept.
    FileSizeLimit limit(kCopyBlockSize + 100);
    ActOnEntry(halfCopied, Request(InfectedFileAction::Move, scratch / "to/"));
  }
  EXPECT_EQ(halfCopied.Flags, kInfectedFileFlags);
  EXPECT_EQ(ReadFile(scratch / "A.EXE"), bytes);
  EXPECT_FALSE(Exists(scratch / "to/A.EXE"));
}

// The copy is whole, but the infected file is still where it was: the entry
// must not claim it moved, and a clean must still reach it.
TEST(EntryActionTest, AMoveWhoseSourceCannotBeDeletedIsMarkedCopied) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0755), 0);
  const std::string source = scratch / "A.EXE";
  WriteFile(source, "virus");
  // Between the copy and the delete, a folder takes the file's place: the
  // delete fails whoever runs the test.
  const ShowActionStep replaceSource = [&source](InfectedFileAction) {
    ::unlink(source.c_str());
    ::mkdir(source.c_str(), 0755);
  };
  // The step callback runs after the copy and before the delete, so the folder is already in the
  // file's place when the delete is tried.
  ReportEntry entry = Entry(source);
  ActOnEntry(entry, Request(InfectedFileAction::Move, scratch / "to/"), replaceSource);
  // Because the delete failed, the outcome drops to rfCopied instead of rfMoved.
  EXPECT_EQ(entry.Flags, kInfectedFileFlags | rfCopied);
  EXPECT_EQ(ReadFile(scratch / "to/A.EXE"), "virus");
  EXPECT_TRUE(Exists(source));
}

TEST(EntryActionTest, DeleteMarksOnlyWhatWentAndOnlyOnce) {
  ScratchFolder scratch;
  WriteFile(scratch / "A.EXE", "virus");
  int steps = 0;
  const ShowActionStep count = [&steps](InfectedFileAction) { ++steps; };

  ReportEntry entry = Entry(scratch / "A.EXE");
  ActOnEntry(entry, Request(InfectedFileAction::Delete), count);
  EXPECT_EQ(entry.Flags, kInfectedFileFlags | rfDeleted);
  EXPECT_FALSE(Exists(scratch / "A.EXE"));
  // The second delete finds rfDeleted already set and shows no step, so the count stays at one.
  ActOnEntry(entry, Request(InfectedFileAction::Delete), count);
  EXPECT_EQ(steps, 1);

  WriteFile(scratch / "GONE.EXE", "virus");
  ReportEntry missing = Entry(scratch / "GONE.EXE");
  // The file is removed after its line was made, so the delete fails: the result is Failed, no
  // rfDeleted is set and ActionFailed is true.
  ASSERT_EQ(::unlink((scratch / "GONE.EXE").c_str()), 0);
  EXPECT_EQ(ActOnEntry(missing, Request(InfectedFileAction::Delete)).Kind, ActionOutcome::Result::Failed);
  EXPECT_EQ(missing.Flags, kInfectedFileFlags);
  EXPECT_TRUE(missing.ActionFailed);
}

// A line without an origin (a member's nested name, or a document copied out
// of an archive) is never a file of its own, even when a file of that very
// name exists; a file that went after the scan is not either. Every action
// then fails and changes nothing.
TEST(EntryActionTest, NestedNamesAndMissingFilesFailEveryAction) {
  ScratchFolder scratch;
  ASSERT_EQ(::mkdir((scratch / "to").c_str(), 0755), 0);
  WriteCleaner(scratch.Folder(), "exit 1");
  WriteFile(scratch / "A.ZIP-->B.DOC", "look-alike");
  ReportEntry nested = Entry(scratch / "A.ZIP-->B.DOC", kMacroVirusFlags);
  // With no Origin, IsActedUpon answers false even though a file of exactly that name exists.
  nested.Origin.reset();
  WriteFile(scratch / "MISSING.DOC", "virus");
  // The line is made while the file exists and the file is removed afterwards. IsActedUpon still
  // answers true, so the failure has to come from the action itself.
  const ReportEntry missing = Entry(scratch / "MISSING.DOC", kMacroVirusFlags);
  ASSERT_EQ(::unlink((scratch / "MISSING.DOC").c_str()), 0);
  EXPECT_FALSE(IsActedUpon(nested));
  EXPECT_TRUE(IsActedUpon(missing));

  // Only Clean records its failure in the flags, as rfCleanFailed; the other four leave the flags
  // unchanged.
  const struct {
    InfectedFileAction action;
    std::uint32_t flagsAfter;
  } cases[] = {
      {InfectedFileAction::Copy, kMacroVirusFlags},
      {InfectedFileAction::Move, kMacroVirusFlags},
      {InfectedFileAction::Delete, kMacroVirusFlags},
      {InfectedFileAction::ChangeExtension, kMacroVirusFlags},
      {InfectedFileAction::Clean, kMacroVirusFlags | rfCleanFailed},
  };
  for (const ReportEntry& original : {nested, missing}) {
    for (const auto& c : cases) {
      const std::string path(original.TextOrEmpty());
      SCOPED_TRACE(path + " action " + std::to_string(static_cast<int>(c.action)));
      // Each case works on a fresh copy of the line, so one action's result cannot change what the
      // next one sees.
      ReportEntry entry = original;
      ActionRequest request = Request(c.action, scratch / "to/");
      // The cleaner here exits 1, which counts as cleaned, so a Clean that reached it would have
      // passed. The args.txt check at the end shows it never ran.
      request.ProgramFolder = scratch.Folder();
      EXPECT_EQ(ActOnEntry(entry, request).Kind, ActionOutcome::Result::Failed);
      EXPECT_EQ(entry.Flags, c.flagsAfter);
      EXPECT_EQ(entry.TextOrEmpty(), path);
    }
  }
  EXPECT_EQ(ReadFile(scratch / "A.ZIP-->B.DOC"), "look-alike");
  // Neither Copy nor Move left anything in the destination.
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "to"));
  EXPECT_FALSE(Exists(scratch / "args.txt"));  // the cleaner never ran
}

TEST(EntryActionTest, CleaningADocumentRemovesItsMacros) {
  ScratchFolder scratch;
  WriteCleaner(scratch.Folder(), "exit 1");  // must not be asked
  WordDocumentOptions options;
  // One macro with key 0 and one with a nonzero key, so the check covers both kinds.
  options.Macros = {{"AutoOpen", "Sub MAIN\nKill \"*.*\"\nEnd Sub\n", 0, "Runs on open"},
                    {"Payload", std::string(300, 'p'), 0x5A, ""}};
  const WordDocumentImage image = WriteWordDocument(options);

  // The file is written again from the image on each pass, since the first pass changed it.
  for (const std::uint32_t flags : {kMacroVirusFlags, kAutoMacroFlags}) {
    const std::string path = scratch / "INFECTED.DOC";
    WriteFile(path, image.Bytes);
    ReportEntry entry = Entry(path, flags);
    ActionRequest request = Request(InfectedFileAction::Clean);
    request.ProgramFolder = scratch.Folder();
    ActOnEntry(entry, request);
    EXPECT_EQ(entry.Flags, flags | rfCleaned);

    const std::vector<std::uint8_t> cleaned = ReadFileBytes(path);
    for (std::size_t m = 0; m < options.Macros.size(); ++m) {
      // Each removed byte must read as 0x20 once XORed with its macro's key, so the stored byte is
      // Key ^ 0x20. For key 0x5A that is 0x7A.
      const std::uint8_t blank = options.Macros[m].Key ^ 0x20;
      for (std::size_t k = 0; k < options.Macros[m].Text.size(); ++k) {
        // TextOffsets give each macro's text position inside the stream, and StreamByteOffset
        // turns that position into an offset in the file before the cleaned bytes are indexed.
        ASSERT_EQ(cleaned.at(image.StreamByteOffset(image.TextOffsets[m] + k)), blank) << "macro " << m;
      }
    }
  }

  // Not a Word 6/7 document: the macros cannot be removed.
  WriteFile(scratch / "OTHER.DOC", std::string(3000, 'd'));
  // 3000 bytes of 'd' are no Word 6/7 document, so removal fails with rfCleanFailed. No
  // ProgramFolder is given, so no outside cleaner runs either.
  ReportEntry other = Entry(scratch / "OTHER.DOC", kMacroVirusFlags);
  ActOnEntry(other, Request(InfectedFileAction::Clean));
  EXPECT_EQ(other.Flags, kMacroVirusFlags | rfCleanFailed);
  EXPECT_FALSE(Exists(scratch / "args.txt"));
}

TEST(EntryActionTest, CleaningAPlainFileAsksTheOutsideCleaner) {
  const struct {
    const char* name;
    const char* tail;  // how the cleaner ends; empty: no cleaner at all
    std::uint32_t outcome;
    // Cases that leave this out get kCleanerTimeout from the default member initializer.
    std::chrono::milliseconds timeout = kCleanerTimeout;
  } cases[] = {
      {"exit code 1", "exit 1", rfCleaned},
      {"exit code 0", "exit 0", rfCleanFailed},
      {"exit code 2", "exit 2", rfCleanFailed},
      {"killed", "kill -9 $$", rfCleanFailed},
      {"past the time-out", "exec sleep 30", rfCleanFailed, std::chrono::milliseconds(300)},
      {"no cleaner", "", rfCleanFailed},
  };
  // Only exit code 1 counts as cleaned. Exit codes 0 and 2, a kill, a time-out and a missing
  // cleaner all give rfCleanFailed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder programFolder;
    ScratchFolder files;
    // An empty tail leaves the program folder with no cleaner in it.
    if (*c.tail) WriteCleaner(programFolder.Folder(), c.tail);
    // Blanks and shell syntax in the name reach the cleaner as one argument.
    const std::string path = files / "a b;$(touch pwned) `x`.exe";
    WriteFile(path, "virus");

    ReportEntry entry = Entry(path);
    ActionRequest request = Request(InfectedFileAction::Clean);
    request.ProgramFolder = programFolder.Folder();
    request.CleanerTimeout = c.timeout;
    ActOnEntry(entry, request);
    EXPECT_EQ(entry.Flags, kInfectedFileFlags | c.outcome);
    EXPECT_EQ(entry.TextOrEmpty(), path);  // the path keeps its case

    if (*c.tail) {
      std::string folder = programFolder.Folder();
      // Folder() ends in a slash. The cleaner gets the folder without it as its first argument and
      // the path as its second.
      folder.pop_back();
      EXPECT_EQ(ReadFile(programFolder / "args.txt"), folder + "\n" + path + "\n");
    }
    // Neither the $(...) nor the backticks in the name were run by a shell.
    EXPECT_FALSE(Exists(programFolder / "pwned"));
    EXPECT_FALSE(Exists(files / "pwned"));
  }
}

TEST(EntryActionTest, CleanLeavesMovedAndDeletedEntriesAlone) {
  ScratchFolder scratch;
  WriteCleaner(scratch.Folder(), "exit 1");
  WriteFile(scratch / "A.EXE", "virus");
  // Clean skips a line that was already moved or deleted: its flags stay as they were and the
  // cleaner writes no args.txt.
  for (const std::uint32_t done : {rfMoved, rfDeleted}) {
    ReportEntry entry = Entry(scratch / "A.EXE", kInfectedFileFlags | done);
    ActionRequest request = Request(InfectedFileAction::Clean);
    request.ProgramFolder = scratch.Folder();
    ActOnEntry(entry, request);
    EXPECT_EQ(entry.Flags, kInfectedFileFlags | done);
  }
  EXPECT_FALSE(Exists(scratch / "args.txt"));
}

// A cleaner that forks a child and outlives its time-out: the child goes with
// it, before it can write. Every process of the cleaner holds the write end of
// a pipe, so the pipe's end says when the last of them is gone.
TEST(EntryActionTest, ACleanerPastItsTimeOutTakesItsChildrenWithIt) {
  ScratchFolder programFolder;
  ScratchFolder files;
  // The background child would write late after 3 s, forked is written at once, and the sleep
  // outlasts the 1 s time-out.
  WriteCleaner(programFolder.Folder(), "(sleep 3; touch late) &\ntouch forked\nexec sleep 30");
  const std::string path = files / "A.EXE";
  WriteFile(path, "virus");
  int pipeEnds[2];
  // The pipe exists before ActOnEntry starts the cleaner, so its processes can hold the write end.
  ASSERT_EQ(::pipe(pipeEnds), 0);

  ReportEntry entry = Entry(path);
  ActionRequest request = Request(InfectedFileAction::Clean);
  request.ProgramFolder = programFolder.Folder();
  request.CleanerTimeout = std::chrono::milliseconds(1000);
  ActOnEntry(entry, request);
  ::close(pipeEnds[1]);
  char byte;
  // read returns 0 only once every write end is closed, that is, once every cleaner process is
  // gone. It is retried only when interrupted.
  while (::read(pipeEnds[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(pipeEnds[0]);

  EXPECT_EQ(entry.Flags, kInfectedFileFlags | rfCleanFailed);
  EXPECT_TRUE(Exists(programFolder / "forked")) << "the cleaner did not get to fork";
  // Had the child survived, late would appear 3 s after the fork. Once read returns it is gone, so
  // the file never comes.
  EXPECT_FALSE(Exists(programFolder / "late"));
}

}  // namespace
}  // namespace kv::test
