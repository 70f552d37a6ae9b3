/*
 * Starts the resident scanning daemon through ResidentHarness in its own root and judges it only
 * from outside, by what opens and program starts return, its log, its errors and its status lines.
 * Covered are infected and clean opens with and without the extension filter, a file made infected
 * after it was passed, holds sent over a DriverLink, a daemon that is stopped or killed, eight
 * processes opening at once, a time budget that runs out, and settings reloaded on SIGHUP. Opens
 * that might block run in forked children, so the test can poll them with waitpid WNOHANG and kill
 * any that stay stuck.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/driverlink/driver_link.h"
#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/resident/resident_harness.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using test::EicarText;
using test::InChild;
using test::OpenError;
using test::ResidentHarness;
using test::Bytes;
using test::ZipWriter;

// Every test below begins with this, so it is skipped with the reason given when the daemon cannot
// run here.
#define SKIP_WITHOUT_FANOTIFY()                                                              \
  if (const auto why = test::ResidentTestsUnavailable()) GTEST_SKIP() << *why;

// Polls until opening `path` fails with `wanted` (a close is seen a moment after it returns).
bool OpenSoonGives(const std::string& path, int wanted, std::chrono::milliseconds bound = 5s) {
  // Tried every 10 ms; false once the bound passes without the wanted answer.
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (OpenError(path) == wanted) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// errno of execv(path) in a child, or its exit status + 1000 when it ran.
int ExecOutcome(const std::string& path) {
  // execv returns only on failure, so the lambda's errno is reached only when the start was
  // refused.
  return InChild(
      [&] {
        // execv wants a mutable, null-terminated argv; argv[0] is the path itself.
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        return errno;
      },
      10s);
}

// Expected errno of an open per file; 0 means the open succeeds.
struct OpenCase {
  const char* name;
  bool infected;
  int error;          // of the open, with the extension filter
  int errorAllFiles;  // with AllFiles=1
};

TEST(ResidentDaemon, InfectedOpensAreDeniedAndCleanOnesOpen) {
  SKIP_WITHOUT_FANOTIFY();
  const OpenCase cases[] = {
      {"eicar.com", true, EPERM, EPERM},
      {"clean.com", false, 0, 0},
      // The extension filter lets it through unscanned, as kvscan passes it over.
      {"eicar.txt", true, 0, EPERM},
      {"sub/dir/eicar.exe", true, EPERM, EPERM},
      {"clean.txt", false, 0, 0},
  };
  // A fresh daemon for each pass: first with the default extension filter, then with AllFiles=1.
  for (const bool allFiles : {false, true}) {
    ResidentHarness h;
    // Clean files get 68 bytes of 'c'.
    for (const OpenCase& c : cases) h.Write(c.name, c.infected ? EicarText() : std::string(68, 'c'));
    ASSERT_TRUE(h.Start(allFiles ? "AllFiles=1\n" : "")) << h.Errors();
    for (const OpenCase& c : cases) {
      // For example eicar.txt wants 0 under the filter and EPERM with AllFiles.
      const int wanted = allFiles ? c.errorAllFiles : c.error;
      EXPECT_EQ(OpenError(h.Root() + c.name), wanted) << c.name << " allFiles=" << allFiles;
      // Again: from the cache or the ignore mark, with the same answer.
      EXPECT_EQ(OpenError(h.Root() + c.name), wanted) << c.name << " again";
    }
    EXPECT_NE(h.Log().find(h.Root() + "eicar.com"), std::string::npos) << h.Log();
    EXPECT_NE(h.Log().find("EICAR"), std::string::npos);
    EXPECT_TRUE(h.WaitForStatusLine("timed out: 0"));
    // Each infected file was opened twice, each time denied.
    int exitStatus = -1;
    const std::string status = h.StatusCommand(exitStatus);
    EXPECT_EQ(exitStatus, 0);
    // The marked path is the root without its last character, so Root() ends in a slash.
    EXPECT_NE(status.find("marked: " + h.Root().substr(0, h.Root().size() - 1) + "\n"), std::string::npos) << status;
    // Under the filter, eicar.com and sub/dir/eicar.exe are denied twice each, giving 4; AllFiles
    // adds eicar.txt, giving 6.
    EXPECT_NE(status.find("denied: " + std::string(allFiles ? "6" : "4") + "\n"), std::string::npos) << status;
    h.Kill(SIGTERM);
    EXPECT_EQ(h.WaitForExit(20s), 0) << h.Errors();
    h.StatusCommand(exitStatus);
    // Exit status 3 of the status command stands for a daemon that is not running.
    EXPECT_EQ(exitStatus, 3) << "a daemon that ended is not said to run";
  }
}

// The two ways the file is made infected after it was passed: pwrite, or a memcpy into a writable
// shared mapping.
enum class Rewrite { Write, SharedMapping };

TEST(ResidentDaemon, ACleanFileRewrittenInfectedIsDeniedAtItsNextOpen) {
  SKIP_WITHOUT_FANOTIFY();
  for (const Rewrite how : {Rewrite::Write, Rewrite::SharedMapping}) {
    ResidentHarness h;
    const std::string eicar = EicarText();
    // Same length as the EICAR text, so the rewrite replaces every byte without changing the size.
    const std::string path = h.Write("was-clean.com", std::string(eicar.size(), 'c'));
    ASSERT_TRUE(h.Start()) << h.Errors();
    ASSERT_EQ(OpenError(path), 0);
    ASSERT_EQ(OpenError(path), 0);  // now under its ignore mark
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (how == Rewrite::Write) {
      ASSERT_EQ(::pwrite(fd, eicar.data(), eicar.size(), 0), static_cast<ssize_t>(eicar.size()));
    } else {
      void* map = ::mmap(nullptr, eicar.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      ASSERT_NE(map, MAP_FAILED);
      std::memcpy(map, eicar.data(), eicar.size());
      ::munmap(map, eicar.size());
    }
    ::close(fd);
    // Polled, because the daemon sees the change a moment after the close.
    EXPECT_TRUE(OpenSoonGives(path, EPERM)) << (how == Rewrite::Write ? "write" : "shared mapping");
  }
}

TEST(ResidentDaemon, AnInfectedProgramDoesNotStart) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  // 0755 so it can be started; its content is the EICAR text.
  const std::string infected = h.Write("bin/infected", EicarText(), 0755);
  const std::string clean = h.Write("bin/clean", "#!/bin/sh\nexit 7\n", 0755);
  ASSERT_TRUE(h.Start()) << h.Errors();
  // Opened first: the filter lets the open through, which must not let the start through.
  ASSERT_EQ(OpenError(infected), 0);
  EXPECT_EQ(ExecOutcome(infected), EPERM);
  // The clean script runs and exits with 7.
  EXPECT_EQ(ExecOutcome(clean), 7);
}

TEST(ResidentDaemon, AHolderOpensWhatEveryoneElseIsDenied) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  const std::string path = h.Write("held.com", EicarText());
  ASSERT_TRUE(h.Start()) << h.Errors();
  // As the programs reach the system's scanner: after their own socket, and
  // acknowledged, so the hold is in force when Send returns.
  const DriverLink link(h.Root() + "nobody.sock", h.SocketPath());
  ASSERT_TRUE(link.SendHold());
  EXPECT_EQ(OpenError(path), 0);
  // A child, though started after the hold, is still denied: the hold is held per process.
  EXPECT_EQ(InChild([&] { return OpenError(path) == EPERM ? 0 : 1; }, 10s), 0);
  ASSERT_TRUE(link.SendRelease());
  EXPECT_EQ(OpenError(path), EPERM);
  // The release brings the count of holders back to zero.
  EXPECT_TRUE(h.WaitForStatusLine("holders: 0"));
}

TEST(ResidentDaemon, AHolderThatExitsWithoutReleaseLosesTheHold) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  ASSERT_TRUE(h.Start()) << h.Errors();
  const std::string socket = h.SocketPath();
  const pid_t child = ::fork();
  if (child == 0) {
    // The child holds and then waits to be killed, never sending a release.
    DriverLink(socket).SendHold();
    ::pause();  // until killed
    ::_exit(0);
  }
  EXPECT_TRUE(h.WaitForStatusLine("holders: 1"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Only the child's end can remove its hold here, since it never released it.
  EXPECT_TRUE(h.WaitForStatusLine("holders: 0"));
}

// The kernel has no time-out: a stopped daemon blocks the opens it marks
// until it is gone. The watchdog (systemd's, here the test's) ends it, and
// the opens go through.
TEST(ResidentDaemon, AStoppedDaemonBlocksOpensUntilTheWatchdogEndsIt) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  const std::string path = h.Write("new.com", "clean");
  // A 200 ms budget, so 600 ms below is three budgets.
  ASSERT_TRUE(h.Start("TimeBudget=200\n")) << h.Errors();
  // SIGSTOP freezes the daemon without ending it, so its marks stay in force.
  h.Kill(SIGSTOP);
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::_exit(OpenError(path));
  }
  std::this_thread::sleep_for(600ms);  // three budgets
  int status = 0;
  // 0 from WNOHANG means the child is still inside its open.
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the open did not wait for the stopped daemon";
  h.Kill(SIGKILL);
  const auto end = std::chrono::steady_clock::now() + 10s;
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < end) {
    ended = ::waitpid(child, &status, WNOHANG);
    std::this_thread::sleep_for(5ms);
  }
  // A child still blocked after 10 s is killed, so the test cannot hang.
  if (ended == 0) ::kill(child, SIGKILL);
  ASSERT_EQ(ended, child) << "an open stayed blocked after the daemon was killed";
  // Exit 0 is OpenError's 0: the open went through once the daemon was gone.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ResidentDaemon, KillNineLetsEveryOpenThrough) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  // 400 clean files of sizes 100 to 499.
  for (int i = 0; i < 400; ++i) h.Write("k/" + std::to_string(i) + ".com", std::string(100 + i, 'k'));
  ASSERT_TRUE(h.Start()) << h.Errors();
  std::vector<pid_t> children;
  // Eight children each open all 400 files five times; child p starts at file p * 50, for example
  // file 150 for p = 3.
  for (int p = 0; p < 8; ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      int failed = 0;
      for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 400; ++i) failed += OpenError(h.Root() + "k/" + std::to_string((i + p * 50) % 400) + ".com") != 0;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  // Lets the opens get under way before the daemon is killed in their midst.
  std::this_thread::sleep_for(30ms);
  h.Kill(SIGKILL);
  for (const pid_t child : children) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() < end) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(5ms);
    }
    if (ended == 0) ::kill(child, SIGKILL);
    EXPECT_EQ(ended, child) << "blocked after kill -9";
    // Every open in every child must have succeeded, none denied or left blocked.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST(ResidentDaemon, TenThousandFilesOpenedByEightProcessesAtOnce) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  constexpr int kFiles = 10000;
  // Every tenth file is .com; every thousandth is infected, and since 1000 is a multiple of 10,
  // each infected file is a .com. The files are spread over 50 directories.
  const auto name = [](int i) {
    // One in ten is scanned, one in a thousand is infected.
    return "many/" + std::to_string(i % 50) + "/f" + std::to_string(i) + (i % 10 == 0 ? ".com" : ".txt");
  };
  for (int i = 0; i < kFiles; ++i) h.Write(name(i), i % 1000 == 0 ? EicarText() : "clean " + std::to_string(i));
  // Two threads for eight opening processes, so requests queue up.
  ASSERT_TRUE(h.Start("Threads=2\n")) << h.Errors();
  std::vector<pid_t> children;
  for (int p = 0; p < 8; ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      int wrong = 0;
      for (int k = 0; k < kFiles; ++k) {
        // Child p starts at file p * 1250, so the children open different files at the same
        // moment.
        const int i = (k + p * (kFiles / 8)) % kFiles;
        // EPERM is wanted for every thousandth file and 0 for all others.
        wrong += OpenError(h.Root() + name(i)) != (i % 1000 == 0 ? EPERM : 0);
      }
      ::_exit(wrong == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() < end) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(5ms);
    }
    if (ended == 0) ::kill(child, SIGKILL);
    EXPECT_EQ(ended, child) << "deadlock";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an open got the wrong answer";
  }
  EXPECT_TRUE(h.WaitForStatusLine("timed out: 0")) << h.Status();
  // Neither a time-out nor a full queue happened under this load.
  EXPECT_TRUE(h.WaitForStatusLine("queue full: 0"));
}

TEST(ResidentDaemon, ABudgetThatRunsOutAnswersByTheFailMode) {
  SKIP_WITHOUT_FANOTIFY();
  // Many megabytes of zeros to decode: far longer than a budget of 1 ms.
  ZipWriter zip;
  // Sixteen 4 MiB entries of zeros: 64 MiB to decode.
  for (int i = 0; i < 16; ++i) zip.AddDeflated("zeros" + std::to_string(i) + ".com", Bytes(4 << 20, 0));
  const Bytes archive = zip.Build();
  // FailMode=open lets the open through when the budget runs out, FailMode=closed denies it.
  for (const bool closed : {false, true}) {
    ResidentHarness h;
    const std::string path = h.Write("slow.zip", std::string(archive.begin(), archive.end()));
    ASSERT_TRUE(h.Start(std::string("TimeBudget=1\nFailMode=") + (closed ? "closed" : "open") + "\n")) << h.Errors();
    EXPECT_EQ(OpenError(path), closed ? EPERM : 0);
    EXPECT_TRUE(h.WaitForStatusLine("timed out: 1")) << h.Status();
    EXPECT_NE(h.Errors().find("not scanned within the time budget"), std::string::npos);
  }
}

TEST(ResidentDaemon, AMalformedSettingsFileKeepsTheSettingsInForce) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  const std::string infectedText = h.Write("eicar.txt", EicarText());
  ASSERT_TRUE(h.Start()) << h.Errors();
  // Threads=zero cannot be read, so the file as a whole is refused, AllFiles=1 included.
  h.WriteSettings("[Resident]\nInclude=" + h.Root() + "\nAllFiles=1\nThreads=zero\n");
  h.Kill(SIGHUP);
  const auto end = std::chrono::steady_clock::now() + 10s;
  // Waits for the daemon to report that it kept its settings.
  while (h.Errors().find("settings kept") == std::string::npos && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_NE(h.Errors().find("Threads"), std::string::npos) << h.Errors();
  EXPECT_EQ(OpenError(infectedText), 0);  // AllFiles did not come in
  // The same file without the bad line; after SIGHUP, AllFiles now takes effect.
  h.WriteSettings("[Resident]\nInclude=" + h.Root() + "\nAllFiles=1\n");
  h.Kill(SIGHUP);
  EXPECT_TRUE(OpenSoonGives(infectedText, EPERM));
}

TEST(ResidentDaemon, AMalformedSettingsFileAtStartIsNoStart) {
  SKIP_WITHOUT_FANOTIFY();
  ResidentHarness h;
  // An unknown FailMode at start is no start: exit status 2, with the setting named in the errors.
  EXPECT_FALSE(h.Start("FailMode=sometimes\n"));
  EXPECT_EQ(h.WaitForExit(10s), 2);
  EXPECT_NE(h.Errors().find("FailMode"), std::string::npos) << h.Errors();
}

}  // namespace
}  // namespace kv
