// kvscan as a user runs it: the report on stdout, the exit status, the log.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/kvscan/kvscan_process.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::EicarText;
using test::RunKvscan;
using Lines = std::vector<std::string>;

// A one-member deflated ZIP returned as a string, so it can be written with Write or nested in
// another Zip.
std::string Zip(const std::string& name, const std::string& bytes) {
  const test::Bytes archive = test::ZipWriter().AddDeflated(name, test::ToBytes(bytes)).Build();
  return std::string(archive.begin(), archive.end());
}

// home_ is the scanner's home and settings folder, and tree_ holds the files to scan. gtest builds
// a new fixture for each test, so both start empty.
class KvscanTest : public ::testing::Test {
 protected:
  // Runs kvscan in English and checks the header's clock line, which is then
  // replaced by "CLOCK" so the rest can be compared exactly.
  Lines Scan(std::vector<std::string> args, int expectedExit) {
    // Put first so the entries follow the options; language 2 gives the English texts that Header,
    // Title and Summary spell out.
    args.insert(args.begin(), {"--language", "2"});
    const test::KvscanResult result = RunKvscan(args, home_.Path().string());
    EXPECT_EQ(result.exitCode, expectedExit) << result.err;
    // Stdout uses bare "\n"; only the log gets "\r\n".
    EXPECT_EQ(result.out.find('\r'), std::string::npos);
    Lines lines = result.Lines();
    // Without a fourth line there is no clock line to check, and the lines are returned as they
    // are so the caller's comparison shows the whole output.
    if (lines.size() < 4) {
      ADD_FAILURE() << "no header in:\n" << result.out;
      return lines;
    }
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Date of check: \d\d\.\d\d\.\d\d - \d\d/\d\d/\d{4})")))
        << lines[3];
    // The clock differs from run to run, so it is masked before exact comparison.
    lines[3] = "CLOCK";
    return lines;
  }

  // Six lines, the clock at index 3, so a Title that follows puts its "Checking" line at index 7,
  // the index the language and relative-path tests read.
  static Lines Header() { return {"", "", "", "CLOCK", "", ""}; }
  static Lines Title(const std::string& entry) { return {"", "Checking " + entry, ""}; }
  // The per-entry totals, a blank line first and last.
  static Lines Summary(int seen, int scanned, int archives, int found) {
    return {"",
            "Files seen: " + std::to_string(seen),
            "Files scanned: " + std::to_string(scanned),
            "Archives opened: " + std::to_string(archives),
            "Viruses found: " + std::to_string(found),
            ""};
  }
  static Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  test::ScratchFolder home_;
  test::ScratchFolder tree_;
};

TEST_F(KvscanTest, FindsTheTestFileInAFolder) {
  const std::string root = tree_.Folder();
  tree_.Write("eicar.com", EicarText());
  tree_.Write("readme.txt", "nothing here");
  // The folder is named without its "/", which the entry gets.
  EXPECT_EQ(Scan({tree_.Path().string()}, 1),
            Join({Header(), Title(root), {root + "eicar.com infected by EICAR test file"}, Summary(2, 1, 0, 1)}));
}

TEST_F(KvscanTest, FindsTheTestFileInsideAZip) {
  const std::string root = tree_.Folder();
  tree_.Write("outer.zip", Zip("eicar.com", EicarText()));
  // The archive counts as one file seen and scanned and one archive opened; its report line comes
  // before the line for its infected member.
  EXPECT_EQ(Scan({root}, 1), Join({Header(), Title(root),
                                   {root + "outer.zip contains infected files", "eicar.com infected by EICAR test file"},
                                   Summary(1, 1, 1, 1)}));
}

TEST_F(KvscanTest, FindsTheTestFileInsideAZipInsideAZip) {
  const std::string outer = tree_.Write("outer.zip", Zip("inner.zip", Zip("eicar.com", EicarText())));
  // A file entry, beside a folder entry: two titles and the grand totals.
  const std::string clean = tree_.Write("clean/x.exe", "MZ");
  // Members inside an archive are named archive + "-->" + member. The outer archive's own line
  // comes last, after the inner one's, and "clean" is given without its "/", which its title adds.
  EXPECT_EQ(Scan({outer, tree_.Folder() + "clean"}, 1),
            Join({Header(), Title(outer),
                  {outer + "-->inner.zip contains infected files", "eicar.com infected by EICAR test file",
                   outer + " contains infected files"},
                  Summary(1, 1, 2, 1), Title(tree_.Folder() + "clean/"), Summary(1, 1, 0, 0),
                  {"Grand total", "Files seen: 2", "Files scanned: 2", "Archives opened: 2", "Total viruses: 1", ""}}));
}

TEST_F(KvscanTest, CopiesLeftByAKilledScanGoAtTheNextStartAndOnlyThose) {
  // An ended process's number, and the test's parent, which runs.
  const pid_t child = ::fork();
  // _exit ends the child at once, with no gtest teardown or stream flushing in the child.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  test::ScratchFolder temp;
  // Leftover copies live in TMPDIR/karvelon-<uid>/<pid>/, one folder for each process.
  const std::string own = temp.Folder() + "karvelon-" + std::to_string(::getuid()) + "/";
  const std::string killed = own + std::to_string(child);
  const std::string running = own + std::to_string(::getppid());
  // Write takes a path relative to temp, so temp's own prefix is cut off.
  temp.Write(killed.substr(temp.Folder().size()) + "/ZIPabcdef", std::string(4096, 'x'));
  temp.Write(running.substr(temp.Folder().size()) + "/ZIPghijkl", "in use");
  // The user folder is given owner-only access before kvscan runs.
  fs::permissions(own, fs::perms::owner_all);
  const std::string outer = tree_.Write("outer.zip", Zip("inner.zip", Zip("eicar.com", EicarText())));

  // Built directly because RunKvscan can add only LANG; TMPDIR points the scanner at temp.
  test::KvscanProcess scan({{"--language", "2", outer}, home_.Path().string(), {}, {}, {"TMPDIR=" + temp.Path().string()}});
  const test::KvscanResult result = scan.Wait();

  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.out.find("eicar.com infected by EICAR test file"), std::string::npos) << result.out;
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(running + "/ZIPghijkl"));
  // Its own folder went with it: only the running process's is left.
  Lines left;
  // Only one entry is expected, so the iterator's unspecified order does not matter.
  for (const auto& entry : fs::directory_iterator(own)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, Lines{std::to_string(::getppid())});
}

TEST_F(KvscanTest, SwitchesLeaveArchivesAndSubfoldersAlone) {
  const std::string root = tree_.Folder();
  tree_.Write("a.zip", Zip("eicar.com", EicarText()));
  tree_.Write("sub/eicar.com", EicarText());
  // The archive is seen but not opened or scanned, and sub/ is not entered, so its file is not
  // even seen: one file seen, nothing scanned, exit 0.
  EXPECT_EQ(Scan({"--no-archives", "--no-subfolders", root}, 0), Join({Header(), Title(root), Summary(1, 0, 0, 0)}));
}

TEST_F(KvscanTest, LogHoldsTheSameLinesWithCrLf) {
  tree_.Write("eicar.com", EicarText());
  const std::string log = home_.Folder() + "scan.log";
  const test::KvscanResult result = RunKvscan({"--log", log, tree_.Folder()}, home_.Path().string());
  ASSERT_EQ(result.exitCode, 1) << result.err;
  std::ifstream in(log, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Both come from the same run, so the clock lines match too; every "\n" on stdout must be "\r\n"
  // in the log.
  EXPECT_EQ(bytes.str(), std::regex_replace(result.out, std::regex("\n"), "\r\n"));
}

TEST_F(KvscanTest, LanguageComesFromTheOptionElseTheSettingsElseTheLocale) {
  struct Case {
    const char* settings;  // KARVELON.INI, or null for none
    std::vector<std::string> options;
    std::string lang;  // LANG, or empty for no locale
    std::string title;
  };
  // The cases show that with no locale, or an unknown one such as ja_JP, the language is Italian;
  // a settings file without a language section falls back to the locale; the section and key are
  // matched with any case and with LF line ends; and -l 2 beats a setting of 4.
  const Case cases[] = {
      {nullptr, {}, "", "Controllo "},
      {nullptr, {}, "it_IT.UTF-8", "Controllo "},
      {nullptr, {}, "en_US.UTF-8", "Checking "},
      {nullptr, {}, "fr_FR.UTF-8", "Analyse de "},
      {nullptr, {}, "de_DE.UTF-8", "Pr\xC3\xBC" "fe "},
      {nullptr, {}, "es_ES.UTF-8", "Analizando "},
      {nullptr, {}, "ja_JP.UTF-8", "Controllo "},
      {"[Timer]\r\nActive=1\r\n", {}, "en_US.UTF-8", "Checking "},
      {"[LANGUE]\r\nSETUP=4\r\n", {}, "en_US.UTF-8", "Pr\xC3\xBC" "fe "},
      {"[Langue]\nSetup=4\n", {"-l", "2"}, "fr_FR.UTF-8", "Checking "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang + " " + c.title);
    // Clears the settings left by the previous case, so each case starts from no settings file
    // unless it writes one.
    fs::remove_all(home_.Path() / "karvelon");
    if (c.settings) home_.Write("karvelon/KARVELON.INI", c.settings);
    std::vector<std::string> args = c.options;
    args.push_back(tree_.Folder());
    const test::KvscanResult result = RunKvscan(args, home_.Path().string(), {}, {}, c.lang);
    // tree_ is empty here, so exit 0 shows that nothing failed.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Lines lines = result.Lines();
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[7], c.title + tree_.Folder());
    // The locale's language is not written down.
    EXPECT_EQ(fs::exists(home_.Path() / "karvelon/KARVELON.INI"), c.settings != nullptr);
  }
}

TEST_F(KvscanTest, RelativeEntriesAreScannedFromTheCurrentFolder) {
  tree_.Write("sub/eicar.com", EicarText());
  // tree_ is the current folder, so "sub" is relative to it; the title and the finding name the
  // absolute path.
  const test::KvscanResult result = RunKvscan({"-l", "2", "sub"}, home_.Path().string(), tree_.Path().string());
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const Lines lines = result.Lines();
  ASSERT_GT(lines.size(), 9u);
  EXPECT_EQ(lines[7], "Checking " + tree_.Folder() + "sub/");
  // Index 9: the title at 7, a blank line at 8, then the first finding.
  EXPECT_EQ(lines[9], tree_.Folder() + "sub/eicar.com infected by EICAR test file");
}

TEST_F(KvscanTest, RefusesWhatItCannotScanWithExitStatusTwo) {
  test::ScratchFolder noNames;
  for (const char* name : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02"}) {
    // The folder gets a full database but for tbl02.nam, whose name the error must mention.
    fs::copy_file(test::BuiltProgramFolder() + name, noNames.Path() / name);
  }
  // A complete database without the catalogue, and one whose catalogue is empty.
  test::ScratchFolder noCatalogue;
  test::ScratchFolder emptyCatalogue;
  for (const char* name : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam"}) {
    fs::copy_file(test::BuiltProgramFolder() + name, noCatalogue.Path() / name);
    fs::copy_file(test::BuiltProgramFolder() + name, emptyCatalogue.Path() / name);
  }
  emptyCatalogue.Write("langua.ge", "");
  tree_.Write("eicar.com", EicarText());
  const std::string root = tree_.Folder();
  struct Case {
    std::vector<std::string> args;
    std::string stderrHolds;
  };
  // Every case must exit 2 with the given text on stderr: missing entries, bad options or option
  // values, a missing entry, an unusable database or catalogue, and a log in a folder that does
  // not exist.
  const Case cases[] = {
      {{}, "no file or folder"},
      {{"--frobnicate", root}, "unknown option --frobnicate"},
      {{root, "--log"}, "--log needs a value"},
      {{"--language", "9", root}, "1 to 5"},
      {{"--language=two", root}, "1 to 5"},
      {{"-j", "0", root}, "jobs is a number from 1 to 64, not 0"},
      {{"--jobs=65", root}, "1 to 64"},
      {{"--jobs", "2x", root}, "1 to 64"},
      {{root, root + "missing.com"}, "missing.com: no such file or folder"},
      {{"-f", tree_.Folder(), root}, "cannot load the signature database"},
      {{"--program-folder=" + noNames.Folder(), root}, "tbl02.nam"},
      {{"--log", root + "no/such/folder.log", root},
       "cannot write the log file " + root + "no/such/folder.log: No such file or directory"},
      {{"-f", noCatalogue.Folder(), root}, "cannot read the message catalogue " + noCatalogue.Folder() +
                                                 "langua.ge: No such file or directory"},
      {{"-f", emptyCatalogue.Folder(), "-l", "3", root},
       "cannot read the message catalogue " + emptyCatalogue.Folder() + "langua.ge: it holds no texts in language 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stderrHolds);
    const test::KvscanResult result = RunKvscan(c.args, home_.Path().string());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(c.stderrHolds), std::string::npos) << result.err;
  }

  SCOPED_TRACE("a report that cannot be written is no clean scan");
  // eicar.com is made clean, so only the failed report can raise the exit status from 0 to 2.
  // Writes to /dev/full fail with ENOSPC.
  tree_.Write("eicar.com", "clean now");
  const test::KvscanResult lost = RunKvscan({root}, home_.Path().string(), {}, "/dev/full");
  EXPECT_EQ(lost.exitCode, 2);
  EXPECT_NE(lost.err.find("cannot write the report"), std::string::npos) << lost.err;
}

TEST_F(KvscanTest, LogThatCannotBeWrittenStillPrintsTheWholeReport) {
  tree_.Write("eicar.com", EicarText());
  // A reference run with no log, to compare the report against.
  const test::KvscanResult written = RunKvscan({"-l", "2", tree_.Folder()}, home_.Path().string());
  ASSERT_EQ(written.exitCode, 1) << written.err;
  // The "gone" folder does not exist, so the log cannot be created.
  const std::string log = tree_.Folder() + "gone/scan.log";
  const test::KvscanResult lost = RunKvscan({"-l", "2", "--log", log, tree_.Folder()}, home_.Path().string());
  EXPECT_EQ(lost.exitCode, 2);
  // stderr holds exactly this one line and nothing else.
  EXPECT_EQ(lost.err, "kvscan: cannot write the log file " + log + ": No such file or directory\n");
  // The same report, but for the clock line of its header.
  Lines expected = written.Lines();
  Lines got = lost.Lines();
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_GT(got.size(), 3u);
  // The two runs have their own clock lines, so both are masked.
  expected[3] = got[3] = "CLOCK";
  EXPECT_EQ(got, expected);
}

// Whatever was not scanned is a report line (so on stdout and in the log) and
// a line on stderr, and leaves the scan no clean one: exit status 2, unless
// something was found.
TEST_F(KvscanTest, WhatIsNotScannedIsNamedAndIsNoCleanScan) {
  // Deflate64: neither our ZIP reader nor libarchive decodes it.
  test::ZipMemberSpec deflate64;
  deflate64.Name = "a.com";
  deflate64.Data = test::ToBytes("whatever");
  // Method 9, the one named in the expected messages.
  deflate64.Method = 9;
  const test::Bytes odd = test::ZipWriter().Add(deflate64).AddStored("b.txt", test::ToBytes("x")).Build();
  const test::Bytes oddAndEicar =
      test::ZipWriter().Add(deflate64).AddStored("e.com", test::ToBytes(EicarText())).Build();
  const std::string oddZip = tree_.Write("odd.zip", std::string(odd.begin(), odd.end()));
  const std::string bothZip = tree_.Write("both/both.zip", std::string(oddAndEicar.begin(), oddAndEicar.end()));
  const std::string fifo = tree_.Folder() + "pipe.com";
  // A FIFO with a program file's name; the case expects it to be named as not scanned, as not a
  // regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string line;  // on stdout
    std::string err;   // on stderr
  };
  // Stdout and stderr word the same failure differently. A finding beats the skipped member:
  // both.zip, also scanned with two jobs, exits 1, while odd.zip exits 2.
  const Case cases[] = {
      {{oddZip}, 2, oddZip + "-->a.com not scanned: compression method not supported (9)",
       "kvscan: " + oddZip + "-->a.com: not scanned: compression method 9 is not supported\n"},
      {{"-j", "2", tree_.Folder() + "both"}, 1, bothZip + "-->a.com not scanned: compression method not supported (9)",
       "kvscan: " + bothZip + "-->a.com: not scanned: compression method 9 is not supported\n"},
      {{fifo}, 2, fifo + " not scanned: it is not a regular file (a FIFO, socket or device)",
       "kvscan: " + fifo + ": not scanned: it is not a regular file (a FIFO, socket or device)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args = {"-l", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::KvscanResult result = RunKvscan(args, home_.Path().string());
    EXPECT_EQ(result.exitCode, c.exit);
    const Lines lines = result.Lines();
    // The skipped line may stand anywhere in the report; stderr is compared whole.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << result.out;
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(KvscanTest, HelpAndVersionExplainThemselves) {
  const test::KvscanResult help = RunKvscan({"--help"}, home_.Path().string());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: kvscan")) << help.out;
  EXPECT_NE(help.out.find("--jobs N"), std::string::npos);
  // The help text breaks this line after "was".
  EXPECT_NE(help.out.find("130 the scan was\ninterrupted"), std::string::npos);
  EXPECT_NE(help.out.find("with nothing found, something that was not scanned"), std::string::npos) << help.out;
  const test::KvscanResult version = RunKvscan({"--version"}, home_.Path().string());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("kvscan (Karvelon) ")) << version.out;
}

TEST_F(KvscanTest, AnEntryMayBeginWithADashAfterTheEndOfOptions) {
  tree_.Write("-eicar.com", EicarText());
  // "--" ends the options, so "-eicar.com" is an entry, found relative to tree_; exit 1 shows it
  // was scanned.
  const test::KvscanResult result = RunKvscan({"--", "-eicar.com"}, home_.Path().string(), tree_.Path().string());
  EXPECT_EQ(result.exitCode, 1) << result.err;
}

}  // namespace
}  // namespace kv
