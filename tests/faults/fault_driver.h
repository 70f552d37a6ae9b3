#pragma once
// Runs one file operation over every failure the file layer can inject: first
// once with nothing failing, to count its file calls, then once for every call
// number N and every kind of fault, each time on a fresh copy of its
// fixture. After each run the scenario checks its invariants; the driver adds
// the ones every operation shares:
// - an interrupted call or a short write changes nothing: the operation works
//   and leaves what it leaves without faults;
// - an operation that says it worked left what it leaves without faults, so
//   no failure passes for a success.
// What was tried is printed as one line per operation and fault kind, for the
// table of fault cases.

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/fault_plan.h"
#include "report/report_list.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {

// One run of a scenario under a plan.
struct FaultRun {
  const FaultPlan& Plan;
  bool Worked;  // what the operation said
  // The call the plan failed, when it did: not always the last call, since an
  // operation may go on after a failure it can live with.
  bool Fired() const { return Plan.Fired(); }
  FileCall FailedCall() const { return Fired() ? Plan.Calls()[Plan.FailAt() - 1] : Plan.Calls().back(); }
};

class FaultScenario {
 public:
  virtual ~FaultScenario() = default;
  // The user's files as they are before the operation.
  virtual void Prepare(const ScratchFolder& folder) = 0;
  // The operation; true when it says it worked.
  virtual bool Run(const ScratchFolder& folder) = 0;
  // What the folder holds that matters, after a run that worked without
  // faults; compared between runs.
  virtual std::string Outcome(const ScratchFolder& folder) = 0;
  // The operation's own invariants after any run (nothing lost, either the
  // old or the new file, ...), with gtest checks.
  virtual void Check(const ScratchFolder& folder, const FaultRun& run) = 0;
};

struct FaultTally {
  std::size_t Points = 0;    // runs with a fault injected
  std::size_t Reported = 0;  // of them, the operation said it failed
  std::size_t Worked = 0;    // of them, it worked all the same (a retried call, a harmless failure)
};

// The failures (a crash, FaultKind::Killed, is for the crash tests).
inline constexpr FaultKind kEveryFaultKind[] = {FaultKind::IoError, FaultKind::NoSpace, FaultKind::Interrupted,
                                                FaultKind::ShortWrite};

// Drives `scenario` as described above with each of `kinds` and prints its
// lines of the table. Returns the number of file calls of a run without faults.
std::size_t DriveFaults(const std::string& operation, FaultScenario& scenario,
                        std::span<const FaultKind> kinds = kEveryFaultKind);

// The report line a scan of the file's folder makes for the infected file at
// `path`, with the way back to it that the actions take.
ReportEntry ScannedEntry(const std::string& path, std::uint32_t flags);

// Files in `folder` (at any depth) whose names mark them as temporary or
// backup files of the programs: what a failed operation must not leave.
std::vector<std::string> LeftoverFiles(const ScratchFolder& folder);

}  // namespace kv::test
