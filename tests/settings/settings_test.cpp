/*
 * Tests LoadSettings, LoadResourceList and SaveSettings using a program folder and a separate
 * configuration folder that holds KARVELON.INI. Options come from the profile file, with defaults
 * for anything missing or not a number. The resource list (List.cfg) and download list (auto.cfg)
 * are looked for beside the settings file first, then in the program folder. Saving writes the
 * options into KARVELON.INI while keeping its other text, and writes both lists beside it, never
 * into the program folder. Each file that fails is reported once with its path and error, and the
 * other files are still written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "session/settings/list_file.h"
#include "session/settings/settings.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using test::ScratchFolder;
using Entries = std::vector<std::string>;

// Fixture giving each test an empty program folder and an empty configuration folder, plus a
// location built from the two.
class SettingsTest : public ::testing::Test {
 protected:
  std::string IniText() const { return config_.Read("KARVELON.INI"); }

  ScratchFolder program_;
  ScratchFolder config_;
  // Declared after program_ and config_ because members are built in declaration order and this
  // one reads both.
  const SettingsLocation where_{program_.Folder(), config_ / "KARVELON.INI"};
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  const Settings settings = LoadSettings(where_);

  EXPECT_FALSE(settings.TimerActive);
  EXPECT_FALSE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_FALSE(settings.ScanAllFiles);
  // With no stored log name, the log defaults to report.log in the configuration folder, not the
  // program folder.
  EXPECT_EQ(settings.LogFileName, config_ / "report.log");
  EXPECT_EQ(settings.LanguageNumber, 1);
  EXPECT_TRUE(settings.DownloadFolders.empty());
  // With no list file anywhere, the resource list is the single entry /.
  EXPECT_EQ(LoadResourceList(where_), Entries{"/"});
  EXPECT_EQ(program_.Listing(), "");  // reading creates nothing
  EXPECT_EQ(config_.Listing(), "");
}

TEST_F(SettingsTest, ReadsStoredValuesWhateverTheirCase) {
  // 0x1 and 2 both read as true: any non-zero number counts, and section and key names match in
  // any case.
  config_.Write("KARVELON.INI",
                "[TIMER]\r\nACTIVE=0x1\r\n[Internet]\r\nactive=2\r\n[savelog]\r\nActive=1\r\n"
                "[LogFile]\r\nactive=/var/log/kv.log\r\n[LANGUE]\r\nSETUP=3\r\n[ALLFILES]\r\nactive=1\r\n");
  // auto.cfg has a blank line and no line break at its end. The blank line is kept as an empty
  // entry, and the missing final line end still yields /other/.
  config_.Write("auto.cfg", "/dl/\n\n/other/");
  config_.Write("List.cfg", "/b/\r\n/a/\r\n");

  const Settings settings = LoadSettings(where_);

  EXPECT_TRUE(settings.TimerActive);
  EXPECT_TRUE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_TRUE(settings.ScanAllFiles);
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
  // The stored number is read as a 32-bit integer and cut to 16 bits: 65537 gives 1, 65536 gives 0
  // and -1 gives 65535. Text that is not a number, or an empty value, gives the default 1.
  const Case cases[] = {{"2", 2},   {"0x10", 16}, {"65537", 1},  {"65536", 0},
                        {"-1", 65535}, {"yes", 1}, {"", 1}};
  for (const Case& c : cases) {
    config_.Write("KARVELON.INI", std::string("[Langue]\r\nSetup=") + c.stored + "\r\n");
    EXPECT_EQ(LoadSettings(where_).LanguageNumber, c.expected) << c.stored;
  }
}

TEST_F(SettingsTest, ThreadsOutOfRangeMeanOnePerCore) {
  struct Case {
    const char* stored;
    unsigned expected;
  };
  // Only 1 to 64 is kept. Anything else, including 0, negatives and text, is stored as 0, which
  // ScanThreadCount turns into the core count capped at kMaxScanThreads.
  const Case cases[] = {{"1", 1}, {"4", 4}, {"64", 64}, {"65", 0}, {"0", 0}, {"-2", 0}, {"many", 0}, {"", 0}};
  for (const Case& c : cases) {
    config_.Write("KARVELON.INI", std::string("[options]\r\nthreads=") + c.stored + "\r\n");
    EXPECT_EQ(LoadSettings(where_).ScanThreads, c.expected) << c.stored;
  }
  EXPECT_EQ(ScanThreadCount(3), 3u);
  EXPECT_EQ(ScanThreadCount(0), std::min<unsigned>(std::thread::hardware_concurrency(), kMaxScanThreads));
}

TEST_F(SettingsTest, OnlyASettingsFileWithoutALanguageLeavesItToTheLocale) {
  struct Case {
    const char* settings;  // KARVELON.INI, or null for none
    std::uint16_t expected;
  };
  // The second argument to LoadSettings is the language to use when none is stored. It applies
  // with no settings file or with one lacking the key; a present key that is not a number gives 1
  // instead.
  const Case cases[] = {
      {nullptr, 4},
      {"[Timer]\r\nActive=1\r\n", 4},
      {"[Langue]\r\nSetup=2\r\n", 2},
      {"[Langue]\r\nSetup=\r\n", 1},  // chosen, though not as a number: not the locale's to say
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings ? c.settings : "no settings file");
    // remove does nothing when the file is absent, so each case starts with no settings file
    // before any is written.
    std::filesystem::remove(config_ / "KARVELON.INI");
    if (c.settings) config_.Write("KARVELON.INI", c.settings);
    EXPECT_EQ(LoadSettings(where_, 4).LanguageNumber, c.expected);
  }
}

TEST_F(SettingsTest, WordsReadAsBooleansGiveTheDefaults) {
  // Words are not numbers, so each flag keeps its default: timer and internet off, log saving on.
  config_.Write("KARVELON.INI", "[Timer]\r\nActive=yes\r\n[Internet]\r\nActive=on\r\n[SaveLog]\r\nActive=no\r\n");

  const Settings settings = LoadSettings(where_);

  EXPECT_FALSE(settings.TimerActive);
  EXPECT_FALSE(settings.InternetActive);
  EXPECT_TRUE(settings.SaveLog);
  EXPECT_EQ(settings.LogFileName, config_ / "report.log");
}

TEST_F(SettingsTest, LogSavingOffLeavesTheLogNameEmptyAndSavesItEmpty) {
  config_.Write("KARVELON.INI", "[SaveLog]\r\nActive=0\r\n[LogFile]\r\nActive=/x.log\r\n");

  const Settings settings = LoadSettings(where_);
  EXPECT_FALSE(settings.SaveLog);
  // With log saving off, the stored log name is not loaded and the name is left empty.
  EXPECT_EQ(settings.LogFileName, "");

  // SaveSettings returns the list of failures, so an empty result means every file was written.
  ASSERT_TRUE(SaveSettings(where_, settings).empty());
  // Existing sections are rewritten in place. The missing ones follow in the order SaveSettings
  // writes them: Internet, Timer, AllFiles.
  EXPECT_EQ(IniText(),
            "[SaveLog]\r\nActive=0\r\n[LogFile]\r\nActive=\r\n"
            "[Internet]\r\nActive=0\r\n[Timer]\r\nActive=0\r\n[AllFiles]\r\nActive=0\r\n");
}

TEST_F(SettingsTest, SaveWritesEveryFileAndLoadGivesItBack) {
  Settings saved;
  saved.TimerActive = false;
  saved.InternetActive = true;
  saved.SaveLog = true;
  saved.ScanAllFiles = true;
  saved.LogFileName = "/home/u/my logs/scan.log";
  // Empty entries are part of the lists and must survive the round trip.
  saved.Resources = {"/home/u/", "", "/", "/media/usb/file.doc"};
  saved.DownloadFolders = {"/home/u/Downloads/", ""};

  ASSERT_TRUE(SaveSettings(where_, saved).empty());

  // The sections come in the order they were first written.
  EXPECT_EQ(IniText(),
            "[Internet]\r\nActive=1\r\n[Timer]\r\nActive=0\r\n[SaveLog]\r\nActive=1\r\n"
            "[AllFiles]\r\nActive=1\r\n[LogFile]\r\nActive=/home/u/my logs/scan.log\r\n");
  // The lists go beside the settings file: an installed program folder is
  // not the user's to write.
  EXPECT_EQ(config_.Read("List.cfg"), "/home/u/\r\n\r\n/\r\n/media/usb/file.doc\r\n");
  // Every entry, the last one included, ends in CRLF, so a trailing empty entry shows as a final
  // bare CRLF.
  EXPECT_EQ(config_.Read("auto.cfg"), "/home/u/Downloads/\r\n\r\n");
  EXPECT_EQ(program_.Listing(), "");

  // The resource list has its own loader, so Resources is filled from LoadResourceList before the
  // comparison.
  Settings loaded = LoadSettings(where_);
  loaded.Resources = LoadResourceList(where_);
  EXPECT_EQ(loaded.TimerActive, saved.TimerActive);
  EXPECT_EQ(loaded.InternetActive, saved.InternetActive);
  EXPECT_EQ(loaded.SaveLog, saved.SaveLog);
  EXPECT_EQ(loaded.ScanAllFiles, saved.ScanAllFiles);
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

  ASSERT_TRUE(SaveSettings(where_, settings).empty());

  // [timer] is matched in any case and its active key is rewritten in place with its own spelling.
  // Internet's new Active key goes after SUB, before the comment line. LANGUE and Other are left
  // untouched.
  EXPECT_EQ(IniText(),
            "; Karvelon settings\r\n"
            "[LANGUE]\r\nSETUP=2\r\n"
            "[timer]\r\nDay=38\r\nMonth=12\r\nactive=0\r\nHour=10\r\n\r\n"
            "[Internet]\r\nSUB=1\r\nActive=1\r\n; keep me\r\n"
            "[Other]\r\nwhatever=x\r\n"
            "[SaveLog]\r\nActive=1\r\n"
            "[AllFiles]\r\nActive=0\r\n"
            "[LogFile]\r\nActive=" + config_ / "report.log" + "\r\n");
}

TEST_F(SettingsTest, ListsBesideTheSettingsFileComeFirstThenTheProgramFolderCopies) {
  struct Case {
    const char* name;
    const char* inConfig;   // the list beside the settings file, or null
    const char* inProgram;  // the program folder's copy, or null
    Entries resources;
    Entries downloads;
  };
  // A list beside the settings file wins even when empty. The program folder's copy is used only
  // when that file is absent. With neither file, resources default to / and downloads to nothing.
  const Case cases[] = {
      {"both: the user's own", "/mine/\r\n", "/shipped/\r\n", {"/mine/"}, {"/mine/"}},
      {"only the program folder's", nullptr, "/shipped/\r\n", {"/shipped/"}, {"/shipped/"}},
      {"an empty list of the user's", "", "/shipped/\r\n", {}, {}},
      {"neither", nullptr, nullptr, {"/"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder program;
    ScratchFolder config;
    const SettingsLocation where{program.Folder(), config / "KARVELON.INI"};
    // Both list files get the same text, so one case covers both lists.
    for (const char* name : {"List.cfg", "auto.cfg"}) {
      if (c.inConfig) config.Write(name, c.inConfig);
      if (c.inProgram) program.Write(name, c.inProgram);
    }
    EXPECT_EQ(LoadResourceList(where), c.resources);
    EXPECT_EQ(LoadSettings(where).DownloadFolders, c.downloads);
  }
}

TEST_F(SettingsTest, AFailedWriteIsReportedOnceAndTheOtherWritesStillHappen) {
  struct Case {
    const char* name;
    std::vector<const char*> inTheWay;  // folders where these files should go
    Entries resources;
    std::vector<std::pair<const char*, std::errc>> failures;  // in the order written
  };
  // KARVELON.INI as a folder makes every key write fail with the same path and error; the expected
  // single report shows SaveSettings folds them into one.
  const Case cases[] = {
      {"List.cfg cannot be written", {"List.cfg"}, {"/new/"}, {{"List.cfg", std::errc::is_a_directory}}},
      {"an entry with a line break", {}, {"/a\n/b/"}, {{"List.cfg", std::errc::invalid_argument}}},
      // Four keys fail with the same file: one report.
      {"settings file cannot be written", {"KARVELON.INI"}, {"/new/"}, {{"KARVELON.INI", std::errc::is_a_directory}}},
      {"neither list",
       {"List.cfg", "auto.cfg"},
       {"/new/"},
       {{"List.cfg", std::errc::is_a_directory}, {"auto.cfg", std::errc::is_a_directory}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder program;
    ScratchFolder config;
    const SettingsLocation where{program.Folder(), config / "KARVELON.INI"};
    config.Write("List.cfg", "/old/\r\n");
    config.Write("auto.cfg", "/old-download/\r\n");
    // A folder put where a file should go makes that file's write fail with is_a_directory.
    for (const char* name : c.inTheWay) {
      std::filesystem::remove(config / name);
      std::filesystem::create_directory(config / name);
    }
    Settings settings;
    settings.TimerActive = true;
    settings.Resources = c.resources;
    settings.DownloadFolders = {"/new-download/"};

    const std::vector<WriteStatus> failures = SaveSettings(where, settings);

    // Failures are compared in the order written, List.cfg before auto.cfg.
    ASSERT_EQ(failures.size(), c.failures.size());
    for (std::size_t i = 0; i < failures.size(); ++i) {
      EXPECT_EQ(failures[i].Path, config / c.failures[i].first);
      EXPECT_EQ(failures[i].Error, c.failures[i].second);
    }
    auto failed = [&](const std::string& name) {
      for (const auto& failure : c.failures) {
        if (name == failure.first) return true;
      }
      return false;
    };
    // What could be written was written; a list that failed kept its old text.
    if (!failed("KARVELON.INI")) { EXPECT_EQ(LoadSettings(where).TimerActive, true); }
    if (!failed("auto.cfg")) { EXPECT_EQ(config.Read("auto.cfg"), "/new-download/\r\n"); }
    if (!failed("List.cfg")) { EXPECT_EQ(config.Read("List.cfg"), "/new/\r\n"); }
    // An entry holding a line break is refused before the file is touched, so List.cfg keeps its
    // old text.
    if (c.resources[0].find('\n') != std::string::npos) { EXPECT_EQ(config.Read("List.cfg"), "/old/\r\n"); }
    EXPECT_EQ(program.Listing(), "");
  }
}

TEST_F(SettingsTest, AListThatCannotBeReadIsEmptySaidAndNeverWrittenOver) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string bytes;  // the user's lists, unless `spoil` makes them
    std::function<void(const std::string&)> spoil;
  };
  // Three kinds of unreadable list: bytes holding a NUL, a folder in the file's place, and a file
  // one byte over kWholeFileLimit.
  const Case cases[] = {
      {"a NUL byte", "/a/\r\n/b\0/c/\r\n"s, nullptr},
      {"a folder", "", [](const std::string& path) { std::filesystem::create_directory(path); }},
      // Sparse: over the limit without the disk space.
      {"over the size limit", "",
       [](const std::string& path) {
         std::ofstream(path) << "/a/\r\n";
         std::filesystem::resize_file(path, kWholeFileLimit + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder program;
    ScratchFolder config;
    const SettingsLocation where{program.Folder(), config / "KARVELON.INI"};
    for (const char* name : {"List.cfg", "auto.cfg"}) {
      program.Write(name, "/shipped/\r\n");
      if (c.spoil)
        c.spoil(config / name);
      else
        config.Write(name, c.bytes);
    }

    // Neither "/" (the whole machine) nor the program folder's copy: nothing.
    std::optional<ListFileProblem> resourceProblem;
    Settings settings = LoadSettings(where);
    // LoadResourceList reports its problem through the out parameter, while LoadSettings keeps the
    // download list's problem in DownloadListProblem. Both name the configuration-folder file, not
    // the program folder's copy.
    settings.Resources = LoadResourceList(where, resourceProblem);
    EXPECT_TRUE(settings.Resources.empty());
    EXPECT_TRUE(settings.DownloadFolders.empty());
    ASSERT_TRUE(resourceProblem.has_value());
    ASSERT_TRUE(settings.DownloadListProblem.has_value());
    EXPECT_EQ(resourceProblem->Path, config / "List.cfg");
    EXPECT_TRUE(resourceProblem->Error);
    EXPECT_EQ(settings.DownloadListProblem->Path, config / "auto.cfg");

    settings.Resources = {"/new/"};
    settings.DownloadFolders = {"/new-download/"};
    // With both Keep flags set, the save is expected to leave the unreadable lists as they were,
    // report no failure for them, and still write the options.
    settings.KeepResourceListFile = settings.KeepDownloadListFile = true;
    EXPECT_TRUE(SaveSettings(where, settings).empty());
    if (!c.spoil) {
      EXPECT_EQ(config.Read("List.cfg"), c.bytes);
      EXPECT_EQ(config.Read("auto.cfg"), c.bytes);
    } else if (std::filesystem::is_regular_file(config / "List.cfg")) {
      EXPECT_EQ(std::filesystem::file_size(config / "List.cfg"), kWholeFileLimit + 1);
      EXPECT_EQ(std::filesystem::file_size(config / "auto.cfg"), kWholeFileLimit + 1);
    }
    EXPECT_TRUE(std::filesystem::exists(config / "KARVELON.INI")) << "the options are still written";
  }
}

TEST_F(SettingsTest, LongLinesAreNamedAndTheRestIsTheList) {
  // A line one character over kMaxListEntry is left out of the list and named by its line number,
  // counted from 1. Error stays empty because the file itself was read.
  config_.Write("List.cfg", "/a/\r\n" + std::string(kMaxListEntry + 1, 'x') + "\r\n/b/\r\n");
  std::optional<ListFileProblem> problem;
  EXPECT_EQ(LoadResourceList(where_, problem), (Entries{"/a/", "/b/"}));
  ASSERT_TRUE(problem.has_value());
  EXPECT_FALSE(problem->Error);
  EXPECT_EQ(problem->LongLines, std::vector<std::size_t>{2});

  config_.Write("List.cfg", "/a/\r\n");
  // The same optional is passed again; a clean read resets it, so callers need not clear it
  // between reads.
  LoadResourceList(where_, problem);
  EXPECT_FALSE(problem.has_value()) << "a later read forgets the earlier problem";
}

TEST_F(SettingsTest, EmptyListFileIsAnEmptyList) {
  // An existing empty file gives an empty list, not the / used when the file is missing.
  config_.Write("List.cfg", "");
  EXPECT_TRUE(LoadResourceList(where_).empty());
}

}  // namespace
}  // namespace kv
