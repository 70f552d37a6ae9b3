// The process's own folder for temporary copies of archive members: what
// ended processes left behind goes at the next start, what running ones hold
// stays, and a folder of the name that is not the user's is not used.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scan/filescan/temporary_folder.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The number of a process that has ended (and was reaped).
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode;
}

TEST(ProcessTempFolder, LeftoversOfEndedProcessesGoAndRunningOnesStay) {
  test::ScratchFolder base;
  const std::string user = ProcessTempFolder::UserFolder(base.Folder());
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getppid());  // the test's parent runs
  const std::string self = std::to_string(::getpid());
  fs::create_directories(user);
  ::chmod(user.c_str(), 0755);
  base.Write(user.substr(base.Folder().size()) + ended + "/ZIPabcdef", "a member of a killed scan");
  base.Write(user.substr(base.Folder().size()) + running + "/ZIPghijkl", "a member being scanned");
  // This process's number, left by an ended process that had it before.
  base.Write(user.substr(base.Folder().size()) + self + "/ZIPmnopqr", "stale");
  base.Write(user.substr(base.Folder().size()) + "notes", "not a process's");

  {
    const ProcessTempFolder folder(base.Folder());
    ASSERT_TRUE(folder.Ok()) << folder.Error().message();
    EXPECT_EQ(folder.Path(), user + self + "/");
    EXPECT_FALSE(fs::exists(user + ended));
    EXPECT_TRUE(fs::exists(user + running + "/ZIPghijkl"));
    EXPECT_TRUE(fs::exists(user + "notes"));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    EXPECT_EQ(ModeOf(user) & 07777, 0700u);
    EXPECT_EQ(ModeOf(folder.Path()) & 07777, 0700u);
    base.Write(folder.Path().substr(base.Folder().size()) + "ZIPstuvwx", "left at the end");
  }
  EXPECT_FALSE(fs::exists(user + self)) << "the process's folder goes with it";
  EXPECT_TRUE(fs::exists(user + running));
}

TEST(ProcessTempFolder, AFolderOfTheNameThatIsNotTheUsersOwnIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)(const test::ScratchFolder& base, const std::string& user);
  };
  const Case cases[] = {
      {"a symbolic link to a folder",
       [](const test::ScratchFolder& base, const std::string& user) {
         fs::create_directory(base / "elsewhere");
         fs::create_directory_symlink(base / "elsewhere", user);
       }},
      {"a file", [](const test::ScratchFolder& base, const std::string& user) {
         base.Write(user.substr(base.Folder().size()), "x");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder base;
    const std::string user = ProcessTempFolder::UserFolder(base.Folder());
    c.make(base, user.substr(0, user.size() - 1));
    const ProcessTempFolder folder(base.Folder());
    EXPECT_FALSE(folder.Ok());
    EXPECT_TRUE(folder.Path().empty());
    EXPECT_EQ(folder.Problem(), user);
    if (fs::exists(base / "elsewhere")) {
      EXPECT_TRUE(fs::is_empty(base / "elsewhere")) << "made through the link";
    }
  }
}

}  // namespace
}  // namespace kv
