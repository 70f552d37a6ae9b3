/*
 * Points scratch folders at /dev/shm before any test runs, then drives each scenario in a fixed
 * order: Prepare, Run with a plan installed, then Outcome or Check. A clean run records the file
 * calls and the outcome that every faulted run is compared against. Each faulted run uses a fresh
 * folder. The helpers below build report entries and list the names that mark leftovers.
 */
#include "tests/faults/fault_driver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kv::test {

namespace {

std::string Describe(FaultKind kind, std::size_t at, const std::vector<FileCall>& calls) {
  std::string text = std::string(FaultKindName(kind)) + " at call " + std::to_string(at);
  // For kind IoError, at 3 and five calls, the name of calls[2] is added; an `at` of 0 or past the
  // end gets no name.
  if (at >= 1 && at <= calls.size()) text += std::string(" (") + FileCallName(calls[at - 1]) + ")";
  return text;
}

// The runs sync their files hundreds of times; on a memory file system that
// costs nothing, and what is checked does not depend on where the files are.
void ScratchInMemoryWhereThereIsOne() {
  struct stat info {};
  // TMPDIR is changed only when /dev/shm is a writable directory; otherwise the scratch folders
  // stay where they were.
  if (::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0) {
    ::setenv("TMPDIR", "/dev/shm", 1);
  }
}

// Before any fixture is made.
const bool scratchChosen = (ScratchInMemoryWhereThereIsOne(), true);

}  // namespace

std::size_t DriveFaults(const std::string& operation, FaultScenario& scenario, std::span<const FaultKind> kinds) {
  std::vector<FileCall> calls;
  std::string cleanOutcome;
  {
    ScratchFolder folder("kvfault");
    scenario.Prepare(folder);
    FaultPlan counting;
    bool worked = false;
    {
      // The plan is installed only around Run, so the file calls of Prepare, Outcome and Check are
      // neither counted nor failed.
      const FaultPlan::Installed installed(counting);
      worked = scenario.Run(folder);
    }
    EXPECT_TRUE(worked) << operation << " fails without any fault";
    scenario.Check(folder, {counting, worked});
    calls = counting.Calls();
    cleanOutcome = scenario.Outcome(folder);
  }

  for (const FaultKind kind : kinds) {
    FaultTally tally;
    for (std::size_t at = 1; at <= calls.size(); ++at) {
      // Short writes are tried only at Write calls; skipped points do not count in the tally.
      if (kind == FaultKind::ShortWrite && calls[at - 1] != FileCall::Write) continue;
      SCOPED_TRACE(operation + ": " + Describe(kind, at, calls));
      ScratchFolder folder("kvfault");
      scenario.Prepare(folder);
      FaultPlan plan(at, kind);
      bool worked = false;
      {
        const FaultPlan::Installed installed(plan);
        worked = scenario.Run(folder);
      }
      ++tally.Points;
      ++(worked ? tally.Worked : tally.Reported);
      if (worked && std::getenv("KV_FAULTS_SHOW_WORKED")) std::printf("  worked: %s\n", Describe(kind, at, calls).c_str());
      // The file layer must absorb these by retrying, so even a run that reports a failure is
      // checked against the clean outcome.
      const bool harmless = kind == FaultKind::Interrupted || kind == FaultKind::ShortWrite;
      if (harmless) {
        EXPECT_TRUE(worked) << "a retried call was reported as a failure";
      }
      if (worked || harmless) {
        EXPECT_EQ(scenario.Outcome(folder), cleanOutcome) << "a failure passed for a success";
      }
      scenario.Check(folder, {plan, worked});
    }
    // The last column is 1 once the test has any failure so far, including failures from earlier
    // kinds.
    std::printf("| %s | %s | %zu | %zu reported, %zu worked | lost data: %d |\n", operation.c_str(),
                FaultKindName(kind), tally.Points, tally.Reported, tally.Worked,
                testing::Test::HasFailure() ? 1 : 0);
  }
  return calls.size();
}

std::vector<std::string> LeftoverFiles(const ScratchFolder& folder) {
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder.Path())) {
    const std::string name = item.path().filename().string();
    // A name such as ".kvupgrade-1.tmp" passes both tests and is listed twice.
    if (name.find(".kv") != std::string::npos && name.ends_with(".tmp")) left.push_back(name);
    if (name.starts_with(".kvupgrade-") || name.starts_with(".kvsetup-") || name.starts_with("ZIP")) {
      left.push_back(name);
    }
  }
  return left;
}

ReportEntry ScannedEntry(const std::string& path, std::uint32_t flags) {
  ReportEntry entry;
  entry.Text = path;
  entry.Flags = flags;
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // For "/a/b/A.EXE" the folder is "/a/b/"; a path without '/' gives "", since npos + 1 wraps to
  // 0. If stat fails, device and inode stay 0.
  entry.Origin = ScannedFileOrigin{path.substr(0, path.rfind('/') + 1), static_cast<std::uint64_t>(info.st_dev),
                                   static_cast<std::uint64_t>(info.st_ino)};
  return entry;
}

}  // namespace kv::test
