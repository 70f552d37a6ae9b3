#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session/settings/settings.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using test::ScratchFolder;
using Entries = std::vector<std::string>;

class SettingsTest : public ::testing::Test {
 protected:
  std::string IniText() const { return config_.Read("KARVELON.INI"); }

  ScratchFolder program_;
  ScratchFolder config_;
  const SettingsLocation where_{program_.Folder(), config_ / "KARVELON.INI"};
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  const Settings settings = LoadSettings(where_);

  EXPECT_FALSE(settings.TimerActive);
  EXPECT_FALSE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_EQ(settings.LogFileName, program_ / "report.log");
  EXPECT_EQ(settings.LanguageNumber, 1);
  EXPECT_TRUE(settings.DownloadFolders.empty());
  EXPECT_EQ(LoadResourceList(where_), Entries{"/"});
  EXPECT_EQ(program_.Listing(), "");  // reading creates nothing
  EXPECT_EQ(config_.Listing(), "");
}

TEST_F(SettingsTest, ReadsStoredValuesWhateverTheirCase) {
  config_.Write("KARVELON.INI",
                "[TIMER]\r\nACTIVE=0x1\r\n[Internet]\r\nactive=2\r\n[savelog]\r\nActive=1\r\n"
                "[LogFile]\r\nactive=/var/log/kv.log\r\n[LANGUE]\r\nSETUP=3\r\n");
  program_.Write("auto.cfg", "/dl/\n\n/other/");
  program_.Write("List.cfg", "/b/\r\n/a/\r\n");

  const Settings settings = LoadSettings(where_);

  EXPECT_TRUE(settings.TimerActive);
  EXPECT_TRUE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_EQ(settings.LogFileName, "/var/log/kv.log");
  EXPECT_EQ(settings.LanguageNumber, 3);
  EXPECT_EQ(settings.DownloadFolders, (Entries{"/dl/", "", "/other/"}));
  EXPECT_EQ(LoadResourceList(where_), (Entries{"/b/", "/a/"}));
}

TEST_F(SettingsTest, LanguageIsA16BitNumber) {
  struct Case {
    const char* stored;
    std::uint16_t expected;
  };
  const Case cases[] = {{"2", 2},   {"0x10", 16}, {"65537", 1},  {"65536", 0},
                        {"-1", 65535}, {"yes", 1}, {"", 1}};
  for (const Case& c : cases) {
    config_.Write("KARVELON.INI", std::string("[Langue]\r\nSetup=") + c.stored + "\r\n");
    EXPECT_EQ(LoadSettings(where_).LanguageNumber, c.expected) << c.stored;
  }
}

TEST_F(SettingsTest, WordsReadAsBooleansGiveTheDefaults) {
  config_.Write("KARVELON.INI", "[Timer]\r\nActive=yes\r\n[Internet]\r\nActive=on\r\n[SaveLog]\r\nActive=no\r\n");

  const Settings settings = LoadSettings(where_);

  EXPECT_FALSE(settings.TimerActive);
  EXPECT_FALSE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_EQ(settings.LogFileName, program_ / "report.log");
}

TEST_F(SettingsTest, LogSavingOffLeavesTheLogNameEmptyAndSavesItEmpty) {
  config_.Write("KARVELON.INI", "[SaveLog]\r\nActive=0\r\n[LogFile]\r\nActive=/x.log\r\n");

  const Settings settings = LoadSettings(where_);
  EXPECT_FALSE(settings.SaveLog);
  EXPECT_EQ(settings.LogFileName, "");

  ASSERT_TRUE(SaveSettings(where_, settings).Ok());
  EXPECT_EQ(IniText(),
            "[SaveLog]\r\nActive=0\r\n[LogFile]\r\nActive=\r\n"
            "[Internet]\r\nActive=0\r\n[Timer]\r\nActive=0\r\n");
}

TEST_F(SettingsTest, SaveWritesEveryFileAndLoadGivesItBack) {
  Settings saved;
  saved.TimerActive = false;
  saved.InternetActive = true;
  saved.SaveLog = true;
  saved.LogFileName = "/home/u/my logs/scan.log";
  saved.Resources = {"/home/u/", "", "/", "/media/usb/file.doc"};
  saved.DownloadFolders = {"/home/u/Downloads/", ""};

  ASSERT_TRUE(SaveSettings(where_, saved).Ok());

  // The sections come in the order they were first written.
  EXPECT_EQ(IniText(),
            "[Internet]\r\nActive=1\r\n[Timer]\r\nActive=0\r\n[SaveLog]\r\nActive=1\r\n"
            "[LogFile]\r\nActive=/home/u/my logs/scan.log\r\n");
  EXPECT_EQ(program_.Read("List.cfg"), "/home/u/\r\n\r\n/\r\n/media/usb/file.doc\r\n");
  EXPECT_EQ(program_.Read("auto.cfg"), "/home/u/Downloads/\r\n\r\n");

  Settings loaded = LoadSettings(where_);
  loaded.Resources = LoadResourceList(where_);
  EXPECT_EQ(loaded.TimerActive, saved.TimerActive);
  EXPECT_EQ(loaded.InternetActive, saved.InternetActive);
  EXPECT_EQ(loaded.SaveLog, saved.SaveLog);
  EXPECT_EQ(loaded.LogFileName, saved.LogFileName);
  EXPECT_EQ(loaded.Resources, saved.Resources);
  EXPECT_EQ(loaded.DownloadFolders, saved.DownloadFolders);
}

TEST_F(SettingsTest, SaveKeepsCommentsUnknownKeysAndOtherSections) {
  config_.Write("KARVELON.INI",
                "; Karvelon settings\r\n"
                "[LANGUE]\r\nSETUP=2\r\n"
                "[timer]\r\nDay=38\r\nMonth=12\r\nactive=1\r\nHour=10\r\n\r\n"
                "[Internet]\r\nSUB=1\r\n; keep me\r\n"
                "[Other]\r\nwhatever=x\r\n");
  Settings settings = LoadSettings(where_);
  settings.TimerActive = false;
  settings.InternetActive = true;

  ASSERT_TRUE(SaveSettings(where_, settings).Ok());

  EXPECT_EQ(IniText(),
            "; Karvelon settings\r\n"
            "[LANGUE]\r\nSETUP=2\r\n"
            "[timer]\r\nDay=38\r\nMonth=12\r\nactive=0\r\nHour=10\r\n\r\n"
            "[Internet]\r\nSUB=1\r\nActive=1\r\n; keep me\r\n"
            "[Other]\r\nwhatever=x\r\n"
            "[SaveLog]\r\nActive=1\r\n"
            "[LogFile]\r\nActive=" + program_ / "report.log" + "\r\n");
}

TEST_F(SettingsTest, FailedWriteIsReportedAndStopsTheRest) {
  struct Case {
    const char* name;
    const char* folderInTheWay;  // a folder where this file should go, or null
    Entries resources;
    const char* failedFile;
    std::errc expected;
    const char* listAfter;  // List.cfg afterwards, null when it is the folder
  };
  const Case cases[] = {
      {"List.cfg cannot be written", "List.cfg", {"/new/"}, "List.cfg", std::errc::is_a_directory, nullptr},
      {"an entry with a line break", nullptr, {"/a\n/b/"}, "List.cfg", std::errc::invalid_argument, "/old/\r\n"},
      {"settings file cannot be written", "KARVELON.INI", {"/new/"}, "KARVELON.INI", std::errc::is_a_directory,
       "/new/\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder program;
    ScratchFolder config;
    const SettingsLocation where{program.Folder(), config / "KARVELON.INI"};
    const std::string inTheWay = c.folderInTheWay ? c.folderInTheWay : "";
    program.Write("auto.cfg", "/old-download/\r\n");
    if (inTheWay == "List.cfg") std::filesystem::create_directory(program / "List.cfg");
    else program.Write("List.cfg", "/old/\r\n");
    if (inTheWay == "KARVELON.INI") std::filesystem::create_directory(config / "KARVELON.INI");
    Settings settings;
    settings.Resources = c.resources;
    settings.DownloadFolders = {"/new-download/"};

    const WriteStatus status = SaveSettings(where, settings);

    EXPECT_EQ(status.Error, c.expected);
    const std::string failedFile = c.failedFile;
    EXPECT_EQ(status.Path, failedFile == "KARVELON.INI" ? config / failedFile : program / failedFile);
    if (c.listAfter) {
      EXPECT_EQ(program.Read("List.cfg"), c.listAfter);
    }
    EXPECT_FALSE(std::filesystem::is_regular_file(config / "KARVELON.INI"));
    EXPECT_EQ(program.Read("auto.cfg"), "/old-download/\r\n");
  }
}

TEST_F(SettingsTest, UnreadableListsGiveTheirDefaults) {
  std::filesystem::create_directory(program_ / "List.cfg");
  std::filesystem::create_directory(program_ / "auto.cfg");
  EXPECT_EQ(LoadResourceList(where_), Entries{"/"});
  EXPECT_TRUE(LoadSettings(where_).DownloadFolders.empty());
}

TEST_F(SettingsTest, EmptyListFileIsAnEmptyList) {
  program_.Write("List.cfg", "");
  EXPECT_TRUE(LoadResourceList(where_).empty());
}

}  // namespace
}  // namespace kv
