// Processes killed (SIGKILL) at random moments while they write: a child
// does the operation over and over, the test kills it after a short random
// delay and checks what is on disk, a hundred times per operation. A crash
// may leave a temporary file behind; it never leaves a user's file cut,
// mixed or gone.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "actions/entry_action.h"
#include "report/log_file.h"
#include "scan/macro/macro_removal.h"
#include "session/settings/settings.h"
#include "platform/files/fault_plan.h"
#include "tests/compound/compound_writer.h"
#include "tests/faults/fault_driver.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

using testing::AnyOf;
using testing::Eq;

constexpr int kRuns = 100;

// The file calls one round of `work` makes.
std::size_t CallsOf(const std::function<void()>& work) {
  FaultPlan counting;
  const FaultPlan::Installed installed(counting);
  work();
  return counting.Calls().size();
}

// Starts `work` in a child that repeats it until it is killed, and reaps it.
// Even runs are killed just before a random one of the file calls of the
// first two rounds (`callsPerRound` each), so that every step between two
// calls is reached; odd runs a random time of up to `longest` after the child
// started, which can be in the middle of a call too.
void KillWhileItWorks(int run, const std::function<void(unsigned round)>& work, std::size_t callsPerRound,
                      std::mt19937& random, std::chrono::microseconds longest = std::chrono::microseconds(3000)) {
  const bool atACall = run % 2 == 0;
  const std::size_t killAt = 1 + random() % (2 * callsPerRound);
  const auto delay = std::chrono::microseconds(random() % longest.count());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    if (::write(ready[1], "r", 1) != 1) _exit(2);
    FaultPlan plan(atACall ? killAt : 0, FaultKind::Killed);
    const FaultPlan::Installed installed(plan);
    for (unsigned round = 0;; ++round) work(round);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (started && !atACall) {
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Killed mid-way, not ended by a failure of its own.
  ASSERT_TRUE(started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child ended by itself: " << status;
}

std::string Contents(const std::string& path) { return Exists(path) ? ReadFile(path) : "<none>"; }

TEST(Crash, SettingsSaveLeavesEachFileOldOrNew) {
  ScratchFolder folder("kvcrash");
  const SettingsLocation where{folder.Folder(), folder / "KARVELON.INI"};
  Settings a, b;
  a.Resources = {"/home/"};
  a.DownloadFolders = {"/home/user/Downloads/"};
  a.LogFileName = "/home/user/a.log";
  b.Resources = {"/", "/mnt/usb/", "/srv/share/"};
  b.DownloadFolders = {"/tmp/in/", "/tmp/in2/"};
  b.LogFileName = "/home/user/b.log";
  b.TimerActive = b.InternetActive = true;
  // The files each set of settings gives.
  ASSERT_TRUE(SaveSettings(where, b).empty());
  const std::string listB = folder.Read("List.cfg"), iniB = folder.Read("KARVELON.INI"), autoB = folder.Read("auto.cfg");
  ASSERT_TRUE(SaveSettings(where, a).empty());
  const std::string listA = folder.Read("List.cfg"), iniA = folder.Read("KARVELON.INI"), autoA = folder.Read("auto.cfg");

  const std::size_t calls = CallsOf([&] { static_cast<void>(SaveSettings(where, a)); });
  std::mt19937 random(1);
  for (int run = 0; run < kRuns; ++run) {
    KillWhileItWorks(run, [&](unsigned round) { static_cast<void>(SaveSettings(where, round % 2 ? a : b)); }, calls,
                     random);
    ASSERT_THAT(folder.Read("List.cfg"), AnyOf(Eq(listA), Eq(listB))) << "run " << run;
    ASSERT_THAT(folder.Read("KARVELON.INI"), AnyOf(Eq(iniA), Eq(iniB))) << "run " << run;
    ASSERT_THAT(folder.Read("auto.cfg"), AnyOf(Eq(autoA), Eq(autoB))) << "run " << run;
  }
}

StatusWords Words() { return {"ARCH", "AUTO", "INF", "C", "M", "CL", "CF", "DEL", "TO", "FAIL"}; }

ReportList Report(int lines) {
  ReportList report;
  for (int i = 0; i < lines; ++i) {
    report.AddReportEntry("/home/user/file" + std::to_string(i) + ".com", "Eicar",
                          ReportFlags::rfInfectedFile | ReportFlags::EngineColumn);
  }
  return report;
}

TEST(Crash, ALogIsOldOrNewAndAnAppendNeverCutsWhatWasThere) {
  ScratchFolder folder("kvcrash");
  const std::string log = folder / "report.log";
  const ReportList shortReport = Report(3), longReport = Report(500);
  ASSERT_TRUE(CreateLog(log, longReport, Words()).Ok());
  const std::string longLog = ReadFile(log);
  ASSERT_TRUE(CreateLog(log, shortReport, Words()).Ok());
  const std::string shortLog = ReadFile(log);

  const std::size_t calls = CallsOf([&] { static_cast<void>(CreateLog(log, shortReport, Words())); });
  std::mt19937 random(2);
  for (int run = 0; run < kRuns; ++run) {
    KillWhileItWorks(
        run, [&](unsigned round) { static_cast<void>(CreateLog(log, round % 2 ? shortReport : longReport, Words())); },
        calls, random);
    ASSERT_THAT(ReadFile(log), AnyOf(Eq(shortLog), Eq(longLog))) << "run " << run;
  }

  // Appends: what the log held before a run is never cut.
  for (int run = 0; run < kRuns; ++run) {
    const std::string before = ReadFile(log);
    KillWhileItWorks(run, [&](unsigned) { static_cast<void>(AppendLog(log, shortReport, Words())); }, 4, random,
                     std::chrono::microseconds(1000));
    const std::string after = ReadFile(log);
    ASSERT_TRUE(after.starts_with(before)) << "run " << run;
    if (after.size() > 1 << 20) {
      ASSERT_TRUE(CreateLog(log, shortReport, Words()).Ok());
    }
  }
}

// A folder on another file system than `near`: a tmpfs mounted for the test
// when the test may mount one, else the first of the usual temporary folders
// that lies on another device. Empty when there is none.
class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& near) {
    struct stat nearInfo {};
    if (::stat(near.c_str(), &nearInfo) != 0) return;
    const std::string mountPoint = near + "other-fs";
    if (::mkdir(mountPoint.c_str(), 0700) == 0) {
      if (::mount("kvtest", mountPoint.c_str(), "tmpfs", 0, "size=16m,mode=0700") == 0) {
        folder_ = mountPoint + "/";
        mounted_ = mountPoint;
        return;
      }
      ::rmdir(mountPoint.c_str());
    }
    for (const char* candidate : {"/tmp", "/var/tmp", "/dev/shm"}) {
      struct stat info {};
      if (::stat(candidate, &info) != 0 || info.st_dev == nearInfo.st_dev || ::access(candidate, W_OK) != 0) continue;
      std::string pattern = std::string(candidate) + "/kvcrash-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) continue;
      folder_ = pattern + "/";
      made_ = pattern;
      return;
    }
  }
  ~OtherFileSystem() {
    if (!mounted_.empty()) {
      ::umount2(mounted_.c_str(), MNT_DETACH);
      ::rmdir(mounted_.c_str());
    }
    if (!made_.empty()) std::filesystem::remove_all(made_);
  }
  OtherFileSystem(const OtherFileSystem&) = delete;
  OtherFileSystem& operator=(const OtherFileSystem&) = delete;

  // Ends with "/"; empty when there is no other file system.
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string mounted_;
  std::string made_;
};

void Move(const std::string& path, const std::string& toFolder) {
  ReportEntry entry = ScannedEntry(path, ReportFlags::rfInfectedFile);
  ActionRequest request;
  request.Action = InfectedFileAction::Move;
  request.DestinationFolder = toFolder;
  ActOnEntry(entry, request);
}

TEST(Crash, AMoveToAnotherFileSystemNeverLosesTheFile) {
  ScratchFolder folder("kvcrash");
  const OtherFileSystem other(folder.Folder());
  if (other.Folder().empty()) {
    GTEST_SKIP() << "no second file system: tmpfs cannot be mounted here and /tmp, /var/tmp and /dev/shm all lie on "
                    "the scratch folder's device";
  }
  const std::string here = folder.MakeFolder("here");
  std::string whole(100000, '\0');
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<char>(i % 251);
  WriteFile(here + "A.EXE", whole);

  // Back and forth between the two file systems.
  const auto backAndForth = [&] {
    Move(here + "A.EXE", other.Folder());
    Move(other.Folder() + "A.EXE", here);
  };
  const std::size_t calls = CallsOf(backAndForth);
  ASSERT_EQ(Contents(here + "A.EXE"), whole);
  std::mt19937 random(3);
  for (int run = 0; run < kRuns; ++run) {
    KillWhileItWorks(run, [&](unsigned) { backAndForth(); }, calls, random);
    const std::string near = Contents(here + "A.EXE"), far = Contents(other.Folder() + "A.EXE");
    ASSERT_TRUE(near == whole || far == whole) << "run " << run << ": the file is gone";
    ASSERT_THAT(near, AnyOf(Eq(whole), Eq("<none>"))) << "run " << run;
    ASSERT_THAT(far, AnyOf(Eq(whole), Eq("<none>"))) << "run " << run;
    // Start the next run from one whole file where it was first.
    if (near != whole) WriteFile(here + "A.EXE", whole);
    std::filesystem::remove(other.Folder() + "A.EXE");
  }
}

TEST(Crash, MacroRemovalLeavesTheDocumentOrItsBackup) {
  WordDocumentOptions options;
  // A long macro text, so that blanking it in place takes a good part of each
  // removal and the kills land there too.
  options.Macros = {{"AutoOpen", "Sub MAIN\nEnd Sub\n", 0, "Runs on open"},
                    {"Payload", std::string(40000, 'x'), 0x5A, ""}};
  const std::vector<std::uint8_t> original = WriteWordDocument(options).Bytes;
  std::vector<std::uint8_t> cleaned;
  std::size_t calls = 0;
  {
    ScratchFolder golden("kvcrash");
    WriteFile(golden / "D.DOC", original);
    calls = CallsOf([&] { ASSERT_TRUE(RemoveMacros(golden / "D.DOC")); });
    cleaned = ReadFileBytes(golden / "D.DOC");
  }

  std::mt19937 random(4);
  constexpr unsigned kDocuments = 4;
  int killedHalfway = 0;
  for (int run = 0; run < kRuns; ++run) {
    ScratchFolder folder("kvcrash");
    for (unsigned i = 0; i < kDocuments; ++i) WriteFile(folder / ("D" + std::to_string(i) + ".DOC"), original);
    KillWhileItWorks(
        run,
        [&](unsigned round) {
          // Done before a timed kill came (a fast machine): wait for it, so the
          // run still ends by the kill it was planned to end by.
          if (round >= kDocuments) for (;;) ::pause();
          static_cast<void>(RemoveMacros(folder / ("D" + std::to_string(round) + ".DOC")));
        },
        calls, random, std::chrono::microseconds(4000));
    for (unsigned i = 0; i < kDocuments; ++i) {
      const std::string name = "D" + std::to_string(i) + ".DOC";
      const std::vector<std::uint8_t> now = ReadFileBytes(folder / name);
      if (now == original || now == cleaned) continue;
      // Killed half-way: the whole original waits in the backup beside it.
      std::vector<std::string> backups;
      for (const auto& item : std::filesystem::directory_iterator(folder.Path())) {
        if (item.path().filename().string().starts_with(name + ".kv-backup-")) backups.push_back(item.path());
      }
      ASSERT_EQ(backups.size(), 1u) << "run " << run << ": " << name << " is half-cleaned with no backup";
      ASSERT_EQ(ReadFileBytes(backups[0]), original) << "run " << run;
      ++killedHalfway;
    }
  }
  std::printf("killed half-way through a document in %d of %d runs\n", killedHalfway, kRuns);
}

}  // namespace
}  // namespace kv::test
