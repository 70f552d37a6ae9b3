// Every operation that writes a user's file, run with each of its file calls
// failing in turn (an I/O error, a full disk, an interrupted call, a short
// write): nothing the user had is lost, every failure is reported, and the
// faults the file layer absorbs change nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/entry_action.h"
#include "cli/kvscan/kvscan_run.h"
#include "platform/files/fault_plan.h"
#include "report/log_file.h"
#include "scan/filescan/temporary_file.h"
#include "scan/macro/macro_removal.h"
#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_writing_hook.h"
#include "session/settings/settings.h"
#include "platform/files/file_calls.h"
#include "tests/compound/compound_writer.h"
#include "tests/setup/setup_test_support.h"
#include "tests/faults/fault_driver.h"
#include "tests/zip/writer/zip_writer.h"
#include "update/upgrade/staged_unpack.h"

namespace kv::test {
namespace {

using testing::AnyOf;
using testing::Eq;
using testing::IsEmpty;

// What is at `path`: its bytes, or "<none>".
std::string Contents(const std::string& path) { return Exists(path) ? ReadFile(path) : "<none>"; }

// Leftover temporary files are allowed only when removing them was the call
// that failed.
void ExpectNoLeftovers(const ScratchFolder& folder, const FaultRun& run) {
  if (run.Fired() && run.FailedCall() == FileCall::Unlink) return;
  EXPECT_THAT(LeftoverFiles(folder), IsEmpty());
}

// ---- settings and lists -------------------------------------------------

class SettingsSave : public FaultScenario {
 public:
  static constexpr const char* kOldList = "/home/\n/srv/\n";
  static constexpr const char* kOldAuto = "/home/user/Downloads/\n";
  static constexpr const char* kOldIni = "[Internet]\r\nActive=1\r\n[Langue]\r\nSetup=2\r\n";

  SettingsSave() {
    ScratchFolder golden("kvfault");
    Prepare(golden);
    EXPECT_TRUE(Run(golden));
    newList_ = golden.Read("List.cfg");
    newAuto_ = golden.Read("auto.cfg");
    newIni_ = golden.Read("KARVELON.INI");
  }

  void Prepare(const ScratchFolder& folder) override {
    folder.Write("List.cfg", kOldList);
    folder.Write("auto.cfg", kOldAuto);
    folder.Write("KARVELON.INI", kOldIni);
  }

  bool Run(const ScratchFolder& folder) override {
    Settings settings;
    settings.TimerActive = true;
    settings.SaveLog = true;
    settings.LogFileName = "/home/user/report.log";
    settings.Resources = {"/", "/mnt/usb/"};
    settings.DownloadFolders = {"/tmp/in/"};
    return SaveSettings({folder.Folder(), folder / "KARVELON.INI"}, settings).empty();
  }

  std::string Outcome(const ScratchFolder& folder) override {
    return folder.Read("List.cfg") + "|" + folder.Read("KARVELON.INI") + "|" + folder.Read("auto.cfg");
  }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    const std::string list = folder.Read("List.cfg");
    const std::string ini = folder.Read("KARVELON.INI");
    const std::string autoList = folder.Read("auto.cfg");
    EXPECT_THAT(list, AnyOf(Eq(kOldList), Eq(newList_)));
    EXPECT_THAT(ini, AnyOf(Eq(kOldIni), Eq(newIni_)));
    EXPECT_THAT(autoList, AnyOf(Eq(kOldAuto), Eq(newAuto_)));
    // A file that could not be written never keeps the others from being
    // written: one fault leaves at most one file old.
    const int old = (list == kOldList) + (ini == kOldIni) + (autoList == kOldAuto);
    EXPECT_LE(old, 1);
    ExpectNoLeftovers(folder, run);
  }

 private:
  std::string newList_, newAuto_, newIni_;
};

TEST(FileFaults, SettingsAndListsAreEitherOldOrNew) {
  SettingsSave scenario;
  EXPECT_GT(DriveFaults("save settings and lists", scenario), 10u);
}

// ---- logs ---------------------------------------------------------------

StatusWords Words() { return {"ARCH", "AUTO", "INF", "C", "M", "CL", "CF", "DEL", "TO", "FAIL"}; }

ReportList SomeReport() {
  ReportList report;
  report.AddReportEntry("Resource /home", "", 0);
  report.AddReportEntry("/home/a.com", "Eicar", ReportFlags::rfInfectedFile | ReportFlags::EngineColumn);
  report.AddReportEntry("Files", "12", ReportFlags::rfDetailColumn | ReportFlags::SummaryColumn);
  return report;
}

class LogWrite : public FaultScenario {
 public:
  static constexpr const char* kOldLog = "earlier scan\r\n/home/b.com INF V\r\n";

  explicit LogWrite(bool append) : append_(append) {}

  void Prepare(const ScratchFolder& folder) override { folder.Write("report.log", kOldLog); }

  bool Run(const ScratchFolder& folder) override {
    const std::string log = folder / "report.log";
    return (append_ ? AppendLog(log, SomeReport(), Words()) : CreateLog(log, SomeReport(), Words())).Ok();
  }

  std::string Outcome(const ScratchFolder& folder) override { return folder.Read("report.log"); }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    const std::string log = folder.Read("report.log");
    if (!run.Worked) {
      // A failed append is taken back unless taking it back was what failed.
      // (Or the close after the synced append: the lines are on the disk by then.)
      if (append_ && (run.FailedCall() == FileCall::Truncate || run.FailedCall() == FileCall::Close)) {
        EXPECT_TRUE(log.starts_with(kOldLog));
      } else {
        EXPECT_EQ(log, kOldLog);
      }
    }
    ExpectNoLeftovers(folder, run);
  }

 private:
  bool append_;
};

TEST(FileFaults, ALogIsWrittenWholeOrNotAtAll) {
  LogWrite create(false);
  DriveFaults("write a log (replace)", create);
  LogWrite append(true);
  DriveFaults("write a log (append)", append);
}

// ---- actions on infected files ------------------------------------------

// The infected file: larger than a copy block, in a pattern that shows a
// block in the wrong place.
std::string InfectedBytes() {
  std::string bytes(20000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

class InfectedFileAction : public FaultScenario {
 public:
  static constexpr const char* kEarlierCopy = "an earlier copy of another A.EXE";

  explicit InfectedFileAction(kv::InfectedFileAction action) : action_(action) {}

  void Prepare(const ScratchFolder& folder) override {
    folder.Write("A.EXE", InfectedBytes());
    folder.MakeFolder("quarantine");
    // Another infected file of the same name is already in the destination.
    if (action_ == kv::InfectedFileAction::Copy || action_ == kv::InfectedFileAction::Move) {
      folder.Write("quarantine/A.EXE", kEarlierCopy);
    }
  }

  bool Run(const ScratchFolder& folder) override {
    entry_ = ScannedEntry(folder / "A.EXE", ReportFlags::rfInfectedFile);
    ActionRequest request;
    request.Action = action_;
    request.DestinationFolder = folder / "quarantine/";
    ActOnEntry(entry_, request);
    switch (action_) {
      case kv::InfectedFileAction::Copy: return (entry_.Flags & ReportFlags::rfCopied) != 0;
      case kv::InfectedFileAction::Move: return (entry_.Flags & ReportFlags::rfMoved) != 0;
      case kv::InfectedFileAction::Delete: return (entry_.Flags & ReportFlags::rfDeleted) != 0;
      case kv::InfectedFileAction::ChangeExtension: return entry_.TextOrEmpty() != folder / "A.EXE";
      case kv::InfectedFileAction::Clean: break;
    }
    return false;
  }

  std::string Outcome(const ScratchFolder& folder) override {
    return folder.Listing() + "| A.EXE " + Summary(folder / "A.EXE") + "| A.VXE " + Summary(folder / "A.VXE") +
           "| earlier " + Summary(folder / "quarantine/A.EXE") + "| copy " +
           Summary(folder / "quarantine/A.EXE.001") + "| entry " +
           std::string(entry_.TextOrEmpty()).substr(folder.Folder().size());
  }

  // A file's contents in a word, so that a difference reads well.
  static std::string Summary(const std::string& path) {
    const std::string bytes = Contents(path);
    if (bytes == InfectedBytes()) return "whole";
    if (bytes == kEarlierCopy) return "earlier copy";
    if (bytes == "<none>") return bytes;
    return "cut to " + std::to_string(bytes.size()) + " bytes";
  }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    const std::string source = Contents(folder / "A.EXE");
    const std::string copy = Contents(folder / "quarantine/A.EXE.001");
    const std::string whole = InfectedBytes();
    switch (action_) {
      case kv::InfectedFileAction::Copy:
        EXPECT_EQ(source, whole);
        EXPECT_THAT(copy, AnyOf(Eq("<none>"), Eq(whole)));
        EXPECT_EQ(Contents(folder / "quarantine/A.EXE"), kEarlierCopy);
        if ((entry_.Flags & ReportFlags::rfCopied) != 0) {
          EXPECT_EQ(entry_.ActionTarget, folder / "quarantine/A.EXE.001");
        }
        break;
      case kv::InfectedFileAction::Move:
        // The file already in the destination is never replaced.
        EXPECT_EQ(Contents(folder / "quarantine/A.EXE"), kEarlierCopy);
        // Never without the file: the source stays until the copy is whole
        // and synced; a source that stays is never marked moved, and marked
        // copied only beside a whole copy.
        if (!run.Worked) {
          EXPECT_EQ(source, whole);
          if ((entry_.Flags & ReportFlags::rfCopied) != 0) {
            EXPECT_EQ(copy, whole);
          }
        }
        break;
      case kv::InfectedFileAction::Delete:
        EXPECT_EQ(source, run.Worked ? "<none>" : whole);
        break;
      case kv::InfectedFileAction::ChangeExtension:
        // Under exactly one of its names, the one the entry shows.
        EXPECT_EQ(Contents(std::string(entry_.TextOrEmpty())), whole);
        EXPECT_NE(Exists(folder / "A.EXE"), Exists(folder / "A.VXE"));
        break;
      case kv::InfectedFileAction::Clean: break;
    }
    ExpectNoLeftovers(folder, run);
  }

 private:
  kv::InfectedFileAction action_;
  ReportEntry entry_;
};

TEST(FileFaults, ActionsOnInfectedFilesNeverLoseTheFile) {
  const std::pair<kv::InfectedFileAction, const char*> actions[] = {
      {kv::InfectedFileAction::Copy, "copy"},
      {kv::InfectedFileAction::Move, "move"},
      {kv::InfectedFileAction::Delete, "delete"},
      {kv::InfectedFileAction::ChangeExtension, "rename (change of extension)"}};
  for (const auto& [action, name] : actions) {
    InfectedFileAction scenario(action);
    DriveFaults(std::string("action: ") + name, scenario);
  }
}

// A kill or a power cut right after a move deletes its source must find the
// copy on the disk: the copy is synced, renamed into place, and the folder
// synced, all before the source goes.
TEST(FileFaults, AMoveSyncsTheCopyAndItsFolderBeforeTheSourceGoes) {
  ScratchFolder folder("kvfault");
  InfectedFileAction move(kv::InfectedFileAction::Move);
  move.Prepare(folder);
  FaultPlan counting;
  {
    const FaultPlan::Installed installed(counting);
    ASSERT_TRUE(move.Run(folder));
  }
  std::string calls;
  for (const FileCall call : counting.Calls()) calls += std::string(FileCallName(call)) + " ";
  // The first rename finds the earlier A.EXE in the way; the second gives the
  // copy its numbered name.
  EXPECT_THAT(calls, testing::EndsWith("fsync close rename rename fsync unlink "));
}

// kvscan's --move-to over a report of two infected files of one name, into a
// folder that holds a third: the run the window makes, with kvscan's lines.
// Whatever fails, each of the three files is still somewhere whole, and
// nothing already in the destination is replaced.
class KvscanMove : public FaultScenario {
 public:
  void Prepare(const ScratchFolder& folder) override {
    folder.Write("a/A.EXE", InfectedBytes());
    folder.Write("b/A.EXE", InfectedBytes().substr(1));
    folder.Write("quarantine/A.EXE", "the user's own A.EXE");
  }

  bool Run(const ScratchFolder& folder) override {
    ReportList report;
    for (const char* path : {"a/A.EXE", "b/A.EXE"}) {
      const ReportEntry scanned = ScannedEntry(folder / path, ReportFlags::rfInfectedFile);
      report.AddReportEntry(*scanned.Text, "", scanned.Flags).Origin = scanned.Origin;
    }
    ActionRequest request;
    request.Action = kv::InfectedFileAction::Move;
    request.DestinationFolder = folder / "quarantine/";
    std::FILE* out = std::tmpfile();
    const bool done = RunKvscanAction(report, request, StatusWords{}, out);
    std::fclose(out);
    return done;
  }

  std::string Outcome(const ScratchFolder& folder) override { return folder.Listing(); }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    EXPECT_EQ(Contents(folder / "quarantine/A.EXE"), "the user's own A.EXE");
    const std::string a = InfectedBytes(), b = InfectedBytes().substr(1);
    const std::vector<std::string> copies = {Contents(folder / "quarantine/A.EXE.001"),
                                             Contents(folder / "quarantine/A.EXE.002")};
    const auto kept = [&](const std::string& where, const std::string& bytes) {
      return Contents(where) == bytes || std::ranges::count(copies, bytes) > 0;
    };
    EXPECT_TRUE(kept(folder / "a/A.EXE", a)) << "the first file is lost";
    EXPECT_TRUE(kept(folder / "b/A.EXE", b)) << "the second file is lost";
    for (const std::string& copy : copies) EXPECT_THAT(copy, AnyOf(Eq("<none>"), Eq(a), Eq(b)));
    ExpectNoLeftovers(folder, run);
  }
};

TEST(FileFaults, KvscansMoveOfTwoFilesOfOneNameNeverLosesOne) {
  KvscanMove scenario;
  DriveFaults("kvscan --move-to (two files of one name, the name taken)", scenario);
}

// ---- macro removal ------------------------------------------------------

class MacroClean : public FaultScenario {
 public:
  // Through the clean action (an entry marked as a macro virus) or directly.
  explicit MacroClean(bool throughAction) : throughAction_(throughAction) {
    WordDocumentOptions options;
    options.Macros = {{"AutoOpen", "Sub MAIN\nMsgBox \"hello\"\nEnd Sub\n", 0, "Runs on open"},
                      {"Payload", std::string(5000, 'x'), 0x5A, ""}};
    options.ReverseSectors = true;
    original_ = WriteWordDocument(options).Bytes;
    ScratchFolder golden("kvfault");
    Prepare(golden);
    EXPECT_TRUE(Run(golden));
    cleaned_ = ReadFileBytes(golden / "INFECTED.DOC");
    EXPECT_NE(cleaned_, original_);
  }

  void Prepare(const ScratchFolder& folder) override {
    folder.Write("INFECTED.DOC", original_, 0640);
    // A second name of the same document: cleaning must reach it too.
    std::filesystem::create_hard_link(folder / "INFECTED.DOC", folder / "LINK.DOC");
    struct stat info {};
    ::stat((folder / "INFECTED.DOC").c_str(), &info);
    inode_ = info.st_ino;
  }

  bool Run(const ScratchFolder& folder) override {
    if (!throughAction_) return RemoveMacros(folder / "INFECTED.DOC");
    ReportEntry entry = ScannedEntry(folder / "INFECTED.DOC", ReportFlags::rfInfectedFile | ReportFlags::rfMacroVirus);
    ActionRequest request;
    request.Action = kv::InfectedFileAction::Clean;
    ActOnEntry(entry, request);
    EXPECT_NE(entry.Flags & (ReportFlags::rfCleaned | ReportFlags::rfCleanFailed), 0u);
    return (entry.Flags & ReportFlags::rfCleaned) != 0;
  }

  std::string Outcome(const ScratchFolder& folder) override {
    const auto document = ReadFileBytes(folder / "INFECTED.DOC");
    return document == cleaned_ ? "cleaned" : document == original_ ? "as it was" : "changed";
  }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    const auto document = ReadFileBytes(folder / "INFECTED.DOC");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "INFECTED.DOC").c_str(), &info), 0);
    // Still the same file, with its links, owner and permissions.
    EXPECT_EQ(info.st_ino, inode_);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (run.Worked) {
      EXPECT_EQ(document, cleaned_);
      ExpectNoLeftovers(folder, run);
      return;
    }
    // Failed: the document as it was, or, when putting it back failed too,
    // the whole original in the backup beside it.
    const std::vector<std::string> left = LeftoverFiles(folder);
    if (document != original_) {
      ASSERT_EQ(left.size(), 1u) << "a half-cleaned document without its backup";
      EXPECT_EQ(ReadFileBytes(folder / left[0]), original_);
    } else if (run.FailedCall() != FileCall::Unlink) {
      EXPECT_THAT(left, IsEmpty());
    }
  }

 private:
  bool throughAction_;
  std::vector<std::uint8_t> original_, cleaned_;
  ino_t inode_ = 0;
};

TEST(FileFaults, MacroRemovalNeverLeavesAHalfWrittenDocument) {
  MacroClean direct(false);
  DriveFaults("macro removal", direct);
  MacroClean action(true);
  DriveFaults("action: clean (document with macros)", action);
}

// ---- ZIP member to a temporary file --------------------------------------

Bytes MemberBytes() {
  Bytes bytes(100000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7) % 253);
  return bytes;
}

std::string MemberText() {
  const Bytes bytes = MemberBytes();
  return {bytes.begin(), bytes.end()};
}

class MemberExtraction : public FaultScenario {
 public:
  void Prepare(const ScratchFolder& folder) override {
    ZipWriter writer;
    writer.AddDeflated("NESTED.ZIP", MemberBytes());
    WriteFile(folder / "outer.zip", writer.Build());
    folder.MakeFolder("tmp");
  }

  // As the scanner copies a nested archive or document out for a scan of its
  // own; the copy is gone once the object is.
  bool Run(const ScratchFolder& folder) override {
    extracted_.clear();
    ZipEntry entry;
    ZipOpen(folder / "outer.zip", entry);
    if (entry.Status != ZipStatus::Ok) return false;
    TemporaryFile copy(folder / "tmp");
    if (!copy.IsOpen()) return false;
    ZipWritingHook hook(copy.Fd());
    const bool decoded = ZipExtract(entry, hook) == ZipExtractResult::Ok;
    const bool closed = !copy.Close();
    if (!decoded || !closed) return false;
    extracted_ = ReadFileBytes(copy.Path());
    return true;
  }

  std::string Outcome(const ScratchFolder&) override {
    return extracted_ == MemberBytes() ? "whole" : std::to_string(extracted_.size()) + " bytes";
  }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    if (run.Worked) {
      EXPECT_EQ(extracted_, MemberBytes());
    }
    EXPECT_EQ(ReadFileBytes(folder / "outer.zip").empty(), false);
    ExpectNoLeftovers(folder, run);
  }

 private:
  Bytes extracted_;
};

TEST(FileFaults, AMemberCopyIsWholeOrReportedAndNeverLeftBehind) {
  MemberExtraction scenario;
  DriveFaults("extract a ZIP member to a temporary file", scenario);
}

// ---- the upgrade's unpacking --------------------------------------------

class UpgradeUnpack : public FaultScenario {
 public:
  void Prepare(const ScratchFolder& folder) override {
    ZipWriter writer;
    writer.AddDeflated("karvelon", ToBytes("new program"));
    writer.AddStored("DATA/virus.db", ToBytes("new signatures"));
    writer.AddDeflated("langua.ge", MemberBytes());
    writer.AddStored("Virus.seq", ToBytes("new database"));
    WriteFile(folder / "UPGRADE.ZIP", writer.Build());
    folder.Write("program/karvelon", "old program", 0755);
    folder.Write("program/DATA/virus.db", "old signatures");
    folder.Write("program/Virus.seq", "old database");
  }

  bool Run(const ScratchFolder& folder) override {
    ZipEntry entry;
    return !UnpackArchive(OpenForReading(folder / "UPGRADE.ZIP"), "UPGRADE.ZIP", folder / "program/", entry, {});
  }

  std::string Outcome(const ScratchFolder& folder) override {
    const std::string language = Contents(folder / "program/langua.ge");
    return folder.Listing() + "|" + Contents(folder / "program/karvelon") + "|" +
           Contents(folder / "program/DATA/virus.db") + "| langua.ge " +
           (language == MemberText() ? "new" : language.substr(0, 20));
  }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    // The program folder all old or all new, never a mix.
    const std::string program = Contents(folder / "program/karvelon") + "|" +
                                Contents(folder / "program/DATA/virus.db") + "|" +
                                (Contents(folder / "program/langua.ge") == MemberText() ? "new" : Contents(folder / "program/langua.ge").substr(0, 20)) +
                                "|" + Contents(folder / "program/Virus.seq");
    EXPECT_THAT(program, AnyOf(Eq("old program|old signatures|<none>|old database"),
                               Eq("new program|new signatures|new|new database")));
    // The database's generation: untouched, or moved on past the change. It
    // is left marked as changing only by a run that says it failed, and then
    // scans refuse the database rather than read a mix.
    const std::string generation = Contents(folder / "program/database.gen");
    if (run.Worked) {
      EXPECT_EQ(generation, "2\n");
    } else {
      EXPECT_THAT(generation, AnyOf(Eq("<none>"), Eq("1\n"), Eq("2\n")));
    }
    ExpectNoLeftovers(folder, run);
  }
};

TEST(FileFaults, AnUpgradeIsAllOrNothing) {
  UpgradeUnpack scenario;
  DriveFaults("upgrade: unpack", scenario);
}

// ---- the installer's copy -------------------------------------------------

// A folder's files in a line: name, permission bits and a hash of the bytes.
// The installer's hidden copies of old files are left out: one stays behind
// only when removing it failed after everything else worked.
std::string FolderSummary(const std::string& folder) {
  std::string summary;
  for (const auto& [name, state] : Snapshot(folder)) {
    if (name.starts_with(".kvsetup-")) continue;
    summary += name + ":" + std::to_string(std::hash<std::string>{}(state)) + " ";
  }
  return summary;
}

class InstallOverEarlier : public FaultScenario {
 public:
  InstallOverEarlier() {
    fixture_.MakeSetup();
    fixture_.services.Write = sys::Write;
    // No scanner is started: the runs are about the files.
    fixture_.services.Start = [](const std::vector<std::string>&, const std::string&) {
      return DetachedStart{true, 0, -1};
    };
    ScratchFolder folder("kvfault");
    Prepare(folder);
    before_ = FolderSummary(Destination(folder));
    EXPECT_TRUE(Run(folder));
    after_ = FolderSummary(Destination(folder));
  }

  void Prepare(const ScratchFolder& folder) override {
    folder.Write("Karvelon/karvelon", "#!/bin/sh\necho old\n", 0755);
    folder.Write("Karvelon/data.bin", "old data");
    folder.Write("Karvelon/List.cfg", "/home/\n");
  }

  bool Run(const ScratchFolder& folder) override {
    RecordingView view;
    Installation installation(view, fixture_.services);
    return installation.Run(fixture_.Request(Destination(folder))) == InstallOutcome::Installed;
  }

  std::string Outcome(const ScratchFolder& folder) override { return FolderSummary(Destination(folder)); }

  void Check(const ScratchFolder& folder, const FaultRun& run) override {
    const std::string now = FolderSummary(Destination(folder));
    // The earlier installation as it was, or the new one: never a mix.
    EXPECT_TRUE(now == before_ || now == after_) << now;
    if (run.Fired() && (run.FailedCall() == FileCall::Unlink || run.FailedCall() == FileCall::Rename)) return;
    EXPECT_THAT(LeftoverFiles(folder), IsEmpty());
  }

 private:
  static std::string Destination(const ScratchFolder& folder) { return folder / "Karvelon"; }

  SetupFixture fixture_;
  std::string before_, after_;
};

// One test per kind of fault: an installation makes some 150 file calls.
class InstallationFaults : public testing::TestWithParam<FaultKind> {};

TEST_P(InstallationFaults, AnInstallationOverAnEarlierOneIsAllOrNothing) {
  InstallOverEarlier scenario;
  const FaultKind kinds[] = {GetParam()};
  DriveFaults("installer: copy over an earlier installation", scenario, kinds);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, InstallationFaults, testing::ValuesIn(kEveryFaultKind),
                         [](const testing::TestParamInfo<FaultKind>& info) {
                           std::string name = FaultKindName(info.param);
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
}  // namespace kv::test
