/*
 * Tests the in-memory profile text and the file-backed profile built on it. ProfileText::Find is
 * expected to match section and key names in any case, trim spaces round names and values, strip
 * one pair of matching quotes, and search only the first section of a name. ProfileText::Set is
 * expected to change one line in place, add missing keys or sections using the text's own line
 * ending, and refuse anything that would not read back. ProfileFile is checked for defaults on a
 * missing file, number and boolean reads, the 1023-character cap, and failed writes that must
 * leave the folder as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/profile/profile_file.h"
#include "platform/profile/profile_text.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using namespace std::string_literals;
using test::ScratchFolder;

TEST(ProfileText, FindFollowsTheInitialisationFileRules) {
  // The text mixes CRLF, bare LF and bare CR line ends. The s suffix keeps the bytes after the
  // embedded NUL, which a plain char pointer would cut off.
  const ProfileText text(
      "; written by hand\r\n"
      "Orphan=before any section\r\n"
      "[Timer]\r\n"
      "Active=1\r\n"
      "  day  =  5  \r\n"
      "; Month=3\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "Hour=1=2\r\n"
      "[ logfile ]\n"
      "Active=/home/u/report.log\r"
      "[TIMER]\r\n"
      "Min=7\r\n"
      "Active=0\r\n"
      "[Nul]\r\n"
      "Key=ab\0cd\r\n"s);
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  // Half has an opening quote with no closing one, so it is kept as written. Hour keeps everything
  // after the first equals sign, and the Nul key's value stops at the NUL byte.
  const Case cases[] = {
      {"timer", "ACTIVE", "1"},
      {"Timer", "Day", "5"},
      {"Timer", "Month", std::nullopt},  // a comment is no key
      {"Timer", "Quoted", "  spaced  "},
      {"Timer", "Single", "x"},
      {"Timer", "Half", "\"open"},
      {"Timer", "Empty", ""},
      {"Timer", "NoEquals", std::nullopt},
      {"Timer", "Hour", "1=2"},
      {"LogFile", "Active", "/home/u/report.log"},
      {"Timer", "Min", std::nullopt},  // only the first section of a name is searched
      {"", "Orphan", std::nullopt},
      {"Missing", "Active", std::nullopt},
      {"Nul", "Key", "ab"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text.Find(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST(ProfileText, SetChangesOneLineAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    std::string after;
  };
  // The cases set the rules for Set. An existing key is rewritten as key=value with the stored
  // key's spelling and no padding. A new key goes after its section's last key line, before blank
  // or comment lines. A missing section is appended with the line ending the text already uses, or
  // CRLF when the text is empty.
  const Case cases[] = {
      {"existing key, other case", "; c\r\n[timer]\r\nDay=5\r\n ACTIVE = 1 \r\nUnknown=x\r\n\r\n[Other]\r\nk=v\r\n",
       "Timer", "Active", "; c\r\n[timer]\r\nDay=5\r\nACTIVE=0\r\nUnknown=x\r\n\r\n[Other]\r\nk=v\r\n"},
      {"new key after the section's last key", "[Timer]\r\nDay=5\r\n\r\n; next\r\n[Other]\r\n", "Timer", "Active",
       "[Timer]\r\nDay=5\r\nActive=0\r\n\r\n; next\r\n[Other]\r\n"},
      {"new key in an empty section", "[Timer]\r\n[Other]\r\n", "Timer", "Active",
       "[Timer]\r\nActive=0\r\n[Other]\r\n"},
      {"new key after a last line without end", "[Timer]\r\nDay=1", "Timer", "Active",
       "[Timer]\r\nDay=1\r\nActive=0\r\n"},
      {"new section, the text's own line ends", "[A]\nk=v", "Timer", "Active", "[A]\nk=v\n[Timer]\nActive=0\n"},
      {"empty text", "", "Timer", "Active", "[Timer]\r\nActive=0\r\n"},
      {"only the first section of a name", "[Timer]\r\nDay=1\r\n[timer]\r\nActive=1\r\n", "Timer", "Active",
       "[Timer]\r\nDay=1\r\nActive=0\r\n[timer]\r\nActive=1\r\n"},
      {"NUL bytes elsewhere kept", "[X]\r\nk=a\0b\r\n[Timer]\r\nActive=1\r\n"s, "Timer", "Active",
       "[X]\r\nk=a\0b\r\n[Timer]\r\nActive=0\r\n"s},
  };
  for (const Case& c : cases) {
    ProfileText text(c.before);
    // Set returns an empty error on success, so ASSERT_FALSE checks that no error came back. The
    // Find afterwards checks that the written line reads back as 0.
    ASSERT_FALSE(text.Set(c.section, c.key, "0")) << c.name;
    EXPECT_EQ(text.Text(), c.after) << c.name;
    EXPECT_EQ(text.Find(c.section, c.key), "0") << c.name;
  }
}

TEST(ProfileText, SetRefusesWhatWouldNotReadBack) {
  struct Case {
    std::string section;
    std::string key;
    std::string value;
  };
  // Each case has one of these: a line break or NUL in the value, a bracket, a leading space or a
  // line break in the section, an empty key, an equals or comment sign in the key, or a trailing
  // space or CR on the key. Any of them would read back differently, so Set must return
  // invalid_argument.
  const Case cases[] = {
      {"S", "K", "line\nbreak"}, {"S", "K", "line\rbreak"}, {"S", "K", "nul\0byte"s},
      {"S]", "K", "v"},          {" S", "K", "v"},          {"S\n", "K", "v"},
      {"S", "", "v"},            {"S", "a=b", "v"},         {"S", ";K", "v"},
      {"S", "[K", "v"},          {"S", "K ", "v"},          {"S", "K\r", "v"},
  };
  const std::string before = "[S]\r\nK=old\r\n";
  for (const Case& c : cases) {
    ProfileText text(before);
    EXPECT_EQ(text.Set(c.section, c.key, c.value), std::errc::invalid_argument)
        << c.section << "/" << c.key << "=" << c.value;
    // The text must stay byte for byte as it was, so a refused Set leaves no partial change.
    EXPECT_EQ(text.Text(), before);
  }
}

TEST(ProfileFile, MissingFileGivesDefaultsAndIsCreatedByAWrite) {
  ScratchFolder folder;
  // No file exists yet: reads give the fallbacks, and the first write creates the file.
  const ProfileFile ini(folder / "KARVELON.INI");

  EXPECT_EQ(ini.ReadString("Logfile", "Active", "def"), "def");
  EXPECT_EQ(ini.ReadInteger("Timer", "Day", -1), -1);
  EXPECT_TRUE(ini.ReadBool("SaveLog", "Active", true));

  ASSERT_TRUE(ini.WriteInteger("Timer", "Day", -1).Ok());
  ASSERT_TRUE(ini.WriteBool("Timer", "Active", true).Ok());
  ASSERT_TRUE(ini.WriteString("LANGUE", "SETUP", "2").Ok());

  // Sections appear in the order they were first written, and each new key follows the last key of
  // its section. The line ends are CRLF because the file started empty.
  EXPECT_EQ(folder.Read("KARVELON.INI"), "[Timer]\r\nDay=-1\r\nActive=1\r\n[LANGUE]\r\nSETUP=2\r\n");
  EXPECT_EQ(ini.ReadInteger("timer", "day", 0), -1);
  EXPECT_TRUE(ini.ReadBool("TIMER", "ACTIVE", false));
  EXPECT_EQ(ini.ReadInteger("Langue", "Setup", 1), 2);
}

TEST(ProfileFile, NumbersAndBooleans) {
  ScratchFolder folder;
  folder.Write("KARVELON.INI",
               "[S]\r\nHex=0x10\r\nBig=65537\r\nNegative=-1\r\nWord=yes\r\nTwo=2\r\nZero=0\r\nEmpty=\r\n"
               "Digits=12abc\r\n");
  const ProfileFile ini(folder / "KARVELON.INI");
  struct Case {
    const char* key;
    std::int32_t fallback;
    std::int32_t integer;
    bool boolean;  // read with the fallback as its default
  };
  // The boolean column is the integer read compared with zero. yes, an empty value and 12abc are
  // not numbers and fall back, while 0x10, 65537 and -1 count as true.
  const Case cases[] = {
      {"Hex", 5, 16, true},      {"Big", 5, 65537, true},  {"Negative", 5, -1, true},
      {"Two", 0, 2, true},       {"Zero", 1, 0, false},    {"Word", 1, 1, true},
      {"Word", 0, 0, false},     {"Empty", 1, 1, true},    {"Digits", 0, 0, false},
      {"Missing", 7, 7, true},   {"Missing", 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, c.fallback), c.integer) << c.key;
    EXPECT_EQ(ini.ReadBool("S", c.key, c.fallback != 0), c.boolean) << c.key;
  }
}

// Values are cut to 1023 characters. The Missing case shows that a default passed in for an absent
// key is cut the same way.
TEST(ProfileFile, TextValuesStopAt1023Characters) {
  ScratchFolder folder;
  const std::string exact(1023, 'e');
  const std::string longer = std::string(1023, 'l') + "tail";
  folder.Write("KARVELON.INI", "[S]\r\nExact=" + exact + "\r\nLonger=" + longer + "\r\n");
  const ProfileFile ini(folder / "KARVELON.INI");

  EXPECT_EQ(ini.ReadString("S", "Exact", ""), exact);
  EXPECT_EQ(ini.ReadString("S", "Longer", ""), longer.substr(0, 1023));
  EXPECT_EQ(ini.ReadString("S", "Missing", longer), longer.substr(0, 1023));
}

TEST(ProfileFile, WriteThatCannotReadTheFileReplacesNothing) {
  struct Case {
    const char* name;
    std::errc expected;
  };
  // A folder cannot be read as a file, and a FIFO is refused rather than opened. Either way the
  // write must stop before it replaces anything.
  const Case cases[] = {{"folder", std::errc::is_a_directory}, {"fifo", std::errc::invalid_argument}};
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "folder");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const Case& c : cases) {
    const WriteStatus status = ProfileFile(folder / c.name).WriteBool("Timer", "Active", true);
    EXPECT_EQ(status.Error, c.expected) << c.name;
    EXPECT_EQ(status.Path, folder / c.name);
  }
  // Only the two prepared names remain: no temporary file was left behind, and the FIFO was not
  // turned into a regular file.
  EXPECT_EQ(folder.Listing(), "fifo folder ");
  EXPECT_TRUE(std::filesystem::is_fifo(folder / "fifo"));
}

}  // namespace
}  // namespace kv
