/*
 * Checks how the settings, program and temporary folders are found. SettingsFolderFor takes an
 * absolute XDG_CONFIG_HOME, else an absolute HOME plus .config, then adds karvelon.
 * SettingsFilePath and SettingsFolder create that folder, private, when it is missing. ScopedEnv
 * sets or removes one environment variable for a test and restores it on destruction, so tests
 * that read the environment do not leak into each other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/paths/paths.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied before the change; a null value removes the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    // A variable that was absent before is removed again rather than set to empty. name_ is kept
    // as a pointer, so the name must outlive the object, as the string literals here do.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsFolderFor, ChoosesTheFirstUsableBase) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;
  };
  // Repeated trailing slashes collapse to one, a slash is always added, an empty or relative XDG
  // value falls back to HOME, and a relative or missing HOME gives no folder.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/karvelon/"},
      {"/cfg//", "/home/u", "/cfg/karvelon/"},
      {nullptr, "/home/u", "/home/u/.config/karvelon/"},
      {"", "/home/u/", "/home/u/.config/karvelon/"},
      {"relative/cfg", "/home/u", "/home/u/.config/karvelon/"},  // relative values are not used
      {nullptr, "relative", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFolderFor(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(null)") << " / " << (c.home ? c.home : "(null)");
  }
}

TEST(SettingsFolder, IsCreatedPrivateWhenMissing) {
  test::ScratchFolder base;
  // Neither deep nor config exists yet, so the whole chain has to be created.
  ScopedEnv xdg("XDG_CONFIG_HOME", (base / "deep/config").c_str());

  EXPECT_EQ(SettingsFilePath(), base / "deep/config/karvelon/KARVELON.INI");
  struct stat info{};
  ASSERT_EQ(::stat((base / "deep/config/karvelon").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SettingsFolder, FallsBackToHome) {
  test::ScratchFolder home;
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv homeVariable("HOME", home.Folder().c_str());

  EXPECT_EQ(SettingsFolder(), home / ".config/karvelon/");
  EXPECT_TRUE(home.Exists(".config/karvelon"));
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  // The folder is expected to hold the running test program, settings_tests.
  EXPECT_TRUE(std::filesystem::exists(folder + "settings_tests"));
}

TEST(TempFolder, FollowsTmpdirWithATrailingSlash) {
  test::ScratchFolder temp;
  // TMPDIR is set without its trailing slash, and TempFolder must add it back.
  std::string withoutSlash = temp.Folder();
  withoutSlash.pop_back();
  ScopedEnv tmpdir("TMPDIR", withoutSlash.c_str());
  EXPECT_EQ(TempFolder(), temp.Folder());
}

}  // namespace
}  // namespace kv
