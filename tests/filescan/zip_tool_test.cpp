// The EICAR test file as users meet it: on its own, in a ZIP made by the
// standard zip tool, and in such a ZIP inside another.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"

extern char** environ;

namespace kv::test {
namespace {

// Runs `argv` (the program looked up on PATH) in `folder`; its exit status, or
// -1 when it could not be run.
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ZipToolTest, FindsTheEicarTestFileAloneInAZipAndInAZipInsideAZip) {
  ScanFixture fixture;
  const std::filesystem::path& folder = fixture.FilesFolder();
  const std::string eicar = fixture.Write("eicar.com", EicarBytes());
  if (RunProgram({"zip", "-q", "eicar.zip", "eicar.com"}, folder) != 0 ||
      RunProgram({"zip", "-q", "-9", "outer.zip", "eicar.zip"}, folder) != 0) {
    GTEST_SKIP() << "the zip tool is not available";
  }
  const std::string zip = (folder / "eicar.zip").string();
  const std::string outer = (folder / "outer.zip").string();
  FileScanner scanner(fixture.context);
  for (const std::string& path : {eicar, zip, outer}) {
    ASSERT_TRUE(scanner.ClassifyExtension(path));
    scanner.ScanFile(path);
  }

  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{
                                 {eicar, kEicarName, 0x00010001},
                                 {zip, "", 0x00040001},
                                 {"eicar.com", kEicarName, 0x00020001},
                                 {outer + "-->eicar.zip", "", 0x00040001},
                                 {"eicar.com", kEicarName, 0x00020001},
                                 {outer, "", 0x00040001},
                             }));
  EXPECT_EQ(fixture.context.counters.InfectedFound, 3u);
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 3u);
  EXPECT_TRUE(fixture.TempFiles().empty());
}

// Info-ZIP's zip -fz writes ZIP64 records: the end record's directory offset
// is the 0xFFFFFFFF marker and each member's size stands in its extra field.
TEST(ZipToolTest, FindsTheEicarTestFileInAZip64Archive) {
  ScanFixture fixture;
  const std::filesystem::path& folder = fixture.FilesFolder();
  fixture.Write("eicar.com", EicarBytes());
  fixture.Write("notes.exe", Filler(5000));
  if (RunProgram({"zip", "-q", "-fz", "z64.zip", "notes.exe", "eicar.com"}, folder) != 0) {
    GTEST_SKIP() << "the zip tool is not available";
  }
  const std::string zip = (folder / "z64.zip").string();
  FileScanner scanner(fixture.context);
  ASSERT_TRUE(scanner.ClassifyExtension(zip));

  EXPECT_TRUE(scanner.ScanFile(zip));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{zip, "", 0x00040001}, {"eicar.com", kEicarName, 0x00020001}}));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 2u);
}

}  // namespace
}  // namespace kv::test
