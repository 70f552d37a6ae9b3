#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/process/process.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {

const char* ExitWatchName(ExitWatch watch) {
  return watch == ExitWatch::Looking ? "Looking" : "ProcessDescriptor";
}
void PrintTo(ExitWatch watch, std::ostream* out) { *out << ExitWatchName(watch); }

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every test runs with both ways of learning that a program ended: the
// process descriptor, and the looking that kernels without one fall back to.
class ProcessTest : public ::testing::TestWithParam<ExitWatch> {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  test::ScratchFolder scratch_{"kvproc"};
  const fs::path& dir_ = scratch_.Path();
};

TEST_P(ProcessTest, ExitCodeAndWorkingFolder) {
  const std::string program = Script("helper", "echo \"$1\" > result\nexit 3");
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult r = RunProcess({program, "a b; rm -rf /"}, dir_.string(), 5000ms, {}, GetParam());
  EXPECT_TRUE(r.Started);
  EXPECT_TRUE(r.Finished);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4000ms) << "the end is seen, not waited out";
  EXPECT_EQ(r.ExitCode, 3);
  std::ifstream result(dir_ / "result");
  std::string line;
  std::getline(result, line);
  EXPECT_EQ(line, "a b; rm -rf /");  // one argument, never a command
}

TEST_P(ProcessTest, MissingProgramIsNotStarted) {
  const ProcessResult r = RunProcess({(dir_ / "SAFEBOOT.EXE").string()}, dir_.string(), 1000ms, {}, GetParam());
  EXPECT_FALSE(r.Started);
  EXPECT_FALSE(r.Finished);
}

TEST_P(ProcessTest, ProgramOverTheTimeOutIsKilledAndIdleRuns) {
  const std::string program = Script("slow", "sleep 30\ntouch late");
  int idleCalls = 0;
  const ProcessResult r = RunProcess({program}, dir_.string(), 300ms, [&] { ++idleCalls; }, GetParam());
  EXPECT_TRUE(r.Started);
  EXPECT_FALSE(r.Finished);
  EXPECT_EQ(r.ExitCode, -1);
  EXPECT_GT(idleCalls, 0);
}

// The helper forks a child that would write a file after the time-out. Every
// process of the group holds the write end of a pipe, so the end of the
// pipe says when the last of them is gone, without sleeping on a guess.
TEST_P(ProcessTest, ChildrenOfAHelperEndWithIt) {
  struct Case {
    const char* name;
    const char* after;  // what the helper does once its child runs
    std::chrono::milliseconds timeout;
  };
  const Case cases[] = {
      {"past the time-out", "sleep 30", 1000ms},
      {"ended in time", "exit 1", 30000ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "forked");
    const std::string program =
        Script("helper", std::string("(sleep 3; touch late) &\ntouch forked\n") + c.after);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const ProcessResult r = RunProcess({program}, dir_.string(), c.timeout, {}, GetParam());
    ::close(pipeEnds[1]);
    char byte;
    while (::read(pipeEnds[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(pipeEnds[0]);
    EXPECT_TRUE(r.Started);
    EXPECT_TRUE(fs::exists(dir_ / "forked")) << "the helper did not get to fork";
    EXPECT_FALSE(fs::exists(dir_ / "late"));
  }
}

INSTANTIATE_TEST_SUITE_P(ExitWatches, ProcessTest,
                         ::testing::Values(ExitWatch::ProcessDescriptor, ExitWatch::Looking),
                         [](const ::testing::TestParamInfo<ExitWatch>& info) {
                           return std::string(ExitWatchName(info.param));
                         });

}  // namespace
}  // namespace kv
