// kvsig import's command line: usage, messages, exit status, and a stop by
// SIGTERM in the middle of an import.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/kvsigimport/clamav_fixture.h"
#include "tests/support/files/scratch_folder.h"
#include "tools/kvsig/kvsig_cli.h"

// Declared here so posix_spawn can hand the test's own environment to the kvsig child.
extern char** environ;

namespace kv::clamav::testing {
namespace {

using kv::test::ScratchFolder;

// The exit status of one in-process run, with everything it wrote to its output and error streams.
struct RunResult {
  int status;
  std::string out, err;
};

// Runs kvsig inside the test through sig::RunKvsig, with string streams in place of stdout and
// stderr; the arguments start at the command ("import"), not at a program name.
RunResult Kvsig(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = sig::RunKvsig(arguments, out, err);
  return {status, out.str(), err.str()};
}

// A well-formed 32-digit hex digest, the length a hash line needs for its MD5 type.
const std::string kMd5 = "44d88612fea8a8f36de82e1278abb02f";

TEST(ImportCommand, UsageErrorsAndFailures) {
  ScratchFolder scratch("kvsigimport");
  const std::string out = scratch.MakeFolder("out");
  // The database holds one valid line, so each failure below comes from the arguments alone.
  const std::string hdb = scratch.Write("db/a.hdb", kMd5 + ":68:Eicar-Hash\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Status 2 is a usage error and 1 a failure on a path. The expected text is matched as a
  // substring, so each case pins only the part that tells it apart.
  const Case kCases[] = {
      {{"import", "--from", hdb}, 2, "no output folder (-o FOLDER)"},
      {{"import", "--from", hdb, "-o"}, 2, "-o needs a path"},
      {{"import", "--from", "-o", out}, 2, "unknown argument"},
      {{"import", "--from", "", "-o", out}, 2, "--from needs a path"},
      {{"import", "--from", hdb, "-o", out, "-o", out}, 2, "-o given twice"},
      {{"import", "--from", hdb, "-x", "-o", out}, 2, "unknown argument '-x' for import"},
      {{"import", "--from", scratch / "nowhere", "-o", out}, 1, "nowhere: No such file or directory; nothing written"},
      {{"import", "--from", hdb, "-o", scratch / "nowhere"}, 1, "nowhere: No such file or directory"},
      {{"import", "--from", hdb, "-o", hdb}, 1, "a.hdb: not a folder"},
  };
  for (const Case& c : kCases) {
    const RunResult run = Kvsig(c.arguments);
    std::string line;
    // The joined arguments name the failing case in the message.
    for (const std::string& a : c.arguments) line += a + " ";
    EXPECT_EQ(run.status, c.status) << line << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << line << "-> " << run.err;
    // Usage errors must also print the usage line; path failures are not held to that.
    if (c.status == 2) {
      EXPECT_NE(run.err.find("usage: kvsig import"), std::string::npos) << line;
    }
  }
  // No case may leave anything new at the top of the scratch folder; the "-o hdb" and missing-path
  // cases must not create a folder or file.
  EXPECT_EQ(scratch.Listing(), "db out ");
}

TEST(ImportCommand, ASuccessfulImportPrintsTheTable) {
  ScratchFolder scratch("kvsigimport");
  const std::string out = scratch.MakeFolder("out");
  // One good line and one whose hash has the wrong length: the good line is written and the other
  // is counted as skipped.
  scratch.Write("db/a.hdb", kMd5 + ":68:Eicar-Hash\nshort:68:Bad\n");
  // --from names the folder, and the run still reports reading the .hdb file inside it.
  const RunResult run = Kvsig({"import", "--from", scratch / "db", "-o", out});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("read " + scratch / "db/a.hdb"), std::string::npos) << run.out;
  // Each skip is reported by format and reason with its count, here 1.
  EXPECT_NE(run.out.find("hdb: hash of a wrong length: 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("wrote " + out + "/imported.kvi: 1 signatures"), std::string::npos) << run.out;
  EXPECT_TRUE(scratch.Exists("out/imported.kvi"));
}

TEST(ImportCommand, HelpSaysTheDigitalSignatureIsNotChecked) {
  // --help alone, with no command, succeeds and writes to the output stream.
  const RunResult run = Kvsig({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("kvsig import [--from PATH]... -o FOLDER"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("RSA digital signatures are NOT checked"), std::string::npos) << run.out;
}

// The built program, stopped by SIGTERM while it reads a large database.
TEST(ImportCommand, SigtermMidwayLeavesThePreviousSetAndNoTemporaryFile) {
  ScratchFolder scratch("kvsigimport");
  const std::string out = scratch.MakeFolder("out");
  // A set from an earlier import that the interrupted run must leave byte for byte.
  scratch.Write("out/imported.kvi", "the previous set");
  // 200,000 lines of one shape, each with its own hash in the first digits:
  // seconds of work for the sanitized kvsig.
  const std::string shape = kMd5 + ":68:Generated.Hash\n";
  std::string lines;
  // Reserving once avoids regrowing the buffer over 200,000 appends.
  lines.reserve(shape.size() * 200000);
  for (int i = 0; i < 200000; ++i) {
    lines += shape;
    const std::string number = std::to_string(i);
    // Overwrites the start of the line just appended with i's decimal digits, keeping its length.
    // For example, i = 123 turns "44d88612..." into "12388612...", which is still 32 valid hex
    // digits.
    lines.replace(lines.size() - shape.size(), number.size(), number);
  }
  const std::string hdb = scratch.Write("db/big.hdb", lines);
  // This runs the built binary, not RunKvsig, so that a real signal reaches a separate process.
  const std::string kvsig = std::string(KV_TOOLS_DIR) + "/kvsig";
  const char* argv[] = {kvsig.c_str(), "import", "--from", hdb.c_str(), "-o", out.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout and stderr go to /dev/null, keeping its messages out of the test log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawn takes argv as char* const*, hence the cast of this array of const strings.
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Gives the child time to be well into reading the large file before the signal arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // kvsig must handle SIGTERM and exit normally with status 130; being killed by the signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(scratch.Read("out/imported.kvi"), "the previous set");
  EXPECT_EQ(scratch.Listing(), "db out ");
  std::string outListing;
  // Lists out itself, where a half-written or temporary file would show up beside imported.kvi.
  for (const auto& entry : std::filesystem::directory_iterator(out)) outListing += entry.path().filename().string() + " ";
  EXPECT_EQ(outListing, "imported.kvi ");
}

}  // namespace
}  // namespace kv::clamav::testing
