// The kvsig command line: its exit status and messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "tests/kvsig/kvsig_test_support.h"
#include "tools/kvsig/kvsig_cli.h"

// Passed unchanged to the spawned tool in ToolProgramExitStatus.
extern char** environ;

namespace kv::sig::testing {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string out, err;
};

// Calls RunKvsig in-process with string streams, so no child process is needed to capture output
// and status.
RunResult Kvsig(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int status = RunKvsig(arguments, out, err);
  return {status, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
 protected:
  CliTest() {
    WriteFile(Path("good.kvsig"), "program file Good = 4142\nmacro Macro = 4344\n");
    WriteFile(Path("bad.kvsig"), "\nprogram file Bad = 41 *0\n");
  }
  std::string Path(const std::string& name) const { return folder_ / name; }

  ScratchFolder folder_;
};

TEST_F(CliTest, ExitStatusAndMessages) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // a part of stderr; empty: stderr empty
  };
  const std::string good = Path("good.kvsig"), bad = Path("bad.kvsig"), out = Path("out");
  // Status 0 is success, 1 a source or file that could not be handled, and 2 a misused command
  // line. A duplicate signature names the first copy as file:line, and an output folder on top of
  // an existing file fails.
  const Case kCases[] = {
      {{"compile", good, "-o", out}, 0, ""},
      {{"compile", "-o", out, good, good}, 1, "same signature as " + good + ":1"},
      {{"compile", good, bad, "-o", out}, 1, "kvsig: " + bad + ":2: skip out of range"},
      {{"compile", Path("missing.kvsig"), "-o", out}, 1, "cannot read " + Path("missing.kvsig")},
      {{"compile", good, "-o", good}, 1, "kvsig: cannot"},
      {{"dump", Path("nowhere")}, 1, "cannot open"},
      {{}, 2, "no command"},
      {{"build", good}, 2, "unknown command 'build'"},
      {{"compile", good}, 2, "no output folder"},
      {{"compile", "-o", out}, 2, "no source files"},
      {{"compile", good, "-o"}, 2, "-o needs a folder"},
      {{"compile", good, "-o", out, "-o", out}, 2, "-o given twice"},
      {{"compile", good, "-x", "-o", out}, 2, "unknown option '-x'"},
      {{"dump"}, 2, "dump takes one folder"},
      {{"dump", out, out}, 2, "dump takes one folder"},
  };
  for (const Case& c : kCases) {
    RunResult run = Kvsig(c.arguments);
    std::string line;
    // The arguments joined into one line, for the failure messages.
    for (const std::string& a : c.arguments) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << run.err;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "") << line;
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "-> " << run.err;
    }
    // Every usage error also prints the usage text.
    if (c.status == 2) {
      EXPECT_NE(run.err.find("usage: kvsig compile"), std::string::npos) << line;
    }
  }
}

TEST_F(CliTest, CompileThenDumpPrintsTheSource) {
  ASSERT_EQ(Kvsig({"compile", Path("good.kvsig"), "-o", Path("db")}).status, 0);
  RunResult dump = Kvsig({"dump", Path("db")});
  EXPECT_EQ(dump.status, 0);
  // dump reproduces the source text exactly, in its order.
  EXPECT_EQ(dump.out, "program file Good = 4142\nmacro Macro = 4344\n");
  EXPECT_EQ(dump.err, "");
}

// A refused source leaves an earlier database as it was.
TEST_F(CliTest, RefusedSourceWritesNothing) {
  ASSERT_EQ(Kvsig({"compile", Path("good.kvsig"), "-o", Path("db")}).status, 0);
  // The failed compile must leave db as the first compile wrote it, as the dump below checks.
  ASSERT_EQ(Kvsig({"compile", Path("bad.kvsig"), "-o", Path("db")}).status, 1);
  EXPECT_EQ(Kvsig({"dump", Path("db")}).out, "program file Good = 4142\nmacro Macro = 4344\n");
}

// The built tool itself, as the build runs it.
TEST_F(CliTest, ToolProgramExitStatus) {
  auto spawn = [](std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output is thrown away; only the exit status is checked.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    // argv[0] must be a full path, since posix_spawn does no PATH search. A failed start leaves
    // status at -1, which is not an exit, so the lambda returns -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string tool = std::string(KV_TOOLS_DIR) + "/kvsig";
  EXPECT_EQ(spawn({tool, "compile", Path("good.kvsig"), "-o", Path("db")}), 0);
  EXPECT_TRUE(fs::exists(Path("db") + "/Matrix.DLL"));
  EXPECT_EQ(spawn({tool, "compile", Path("bad.kvsig"), "-o", Path("db")}), 1);
  EXPECT_EQ(spawn({tool, "dump", Path("db")}), 0);
  // With no arguments the real tool exits 2, as RunKvsig does for a missing command.
  EXPECT_EQ(spawn({tool}), 2);
}

}  // namespace
}  // namespace kv::sig::testing
