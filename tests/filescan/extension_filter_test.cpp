// Which names the scanner takes, and as what; and the names members are shown under.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "scan/filescan/display_names.h"
#include "scan/filescan/file_scanner.h"

namespace kv {
namespace {

// One classification case: the name, the CheckArchives option it runs under, and the kind it
// should yield.
struct ClassifyCase {
  const char* name;
  bool checkArchives;
  std::optional<FileKind> expected;  // nothing: refused
};

// Only the last extension counts, and only up to its first three characters: "FILE.DOCX" matches
// as "DOC", "FILE.D" is too short to match anything, and "NOTES.ZIP.TXT" is refused because of its
// TXT.
TEST(ClassifyExtensionTest, AcceptsByTheFirstThreeCharactersOfTheLastExtension) {
  const ClassifyCase cases[] = {
      {"FILE.D", true, std::nullopt},
      {"FILE", true, std::nullopt},
      {"FILE.", true, std::nullopt},
      {"FILE.DO", true, FileKind::Document},
      {"FILE.DOCX", true, FileKind::Document},
      {"file.doc", true, FileKind::Document},  // compared upper-cased
      {"FILE.OVL", true, FileKind::Plain},
      {"FILE.OV", true, FileKind::Plain},
      {"FILE.COM", true, FileKind::Plain},
      {"ARCHIVE.OLD.ZIP", true, FileKind::Archive},
      {"NOTES.ZIP.TXT", true, std::nullopt},
      {"/home/user/FILE.ZIP", true, FileKind::Archive},
      {"FILE.ZIP", false, std::nullopt},
      {"FILE.XLS", false, FileKind::Document},
      {"FILE.DLL", false, FileKind::Plain},
  };
  for (const ClassifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScanContext context;
    context.options.FilterActive = true;
    context.options.CheckArchives = c.checkArchives;
    FileScanner scanner(context);
    scanner.SetKind(FileKind::Archive);
    EXPECT_EQ(scanner.ClassifyExtension(c.name), c.expected.has_value());
    EXPECT_EQ(scanner.Kind(), c.expected.value_or(FileKind::Plain));
  }
}

TEST(ClassifyExtensionTest, KindComesFromThePatternNotItsPlaceInTheList) {
  ScanContext context;
  context.options.FilterActive = true;
  context.options.ExtensionPatterns = kRequestRunPatterns;  // XLS and SYS swapped
  FileScanner scanner(context);
  // XLS matches as Document and SYS as Plain, though their places in this list are swapped.
  EXPECT_TRUE(scanner.ClassifyExtension("BOOK.XLS"));
  EXPECT_EQ(scanner.Kind(), FileKind::Document);
  EXPECT_TRUE(scanner.ClassifyExtension("DRIVER.SYS"));
  EXPECT_EQ(scanner.Kind(), FileKind::Plain);
}

TEST(ClassifyExtensionTest, AcceptsEverythingAndKeepsTheKindWhileTheFilterIsOff) {
  ScanContext context;
  context.options.FilterActive = false;
  FileScanner scanner(context);
  // With the filter off every name is accepted, and the preset kind is kept even for a ZIP name.
  scanner.SetKind(FileKind::Document);
  EXPECT_TRUE(scanner.ClassifyExtension("NOTES.TXT"));
  EXPECT_TRUE(scanner.ClassifyExtension("X.ZIP"));
  EXPECT_EQ(scanner.Kind(), FileKind::Document);
}

TEST(DisplayNamesTest, NestedNamesAreCutAt260BytesWithoutSplittingALetter) {
  const std::string e = "\xC3\xA9";  // U+00E9 in UTF-8
  struct Case {
    std::string outer, member, expected;
  };
  // Worked lengths: 252 + 3 for "-->" + 5 = 260 fits exactly. With 253 only four member bytes fit.
  // With 255, two 2-byte letters would need 262, so one is kept. With 256 even one would reach
  // 261, so none is.
  const Case cases[] = {
      {"/a/A.ZIP", "B.DOC", "/a/A.ZIP-->B.DOC"},
      {std::string(252, 'a'), "B.DOC", std::string(252, 'a') + "-->B.DOC"},  // exactly 260
      {std::string(253, 'a'), "B.DOC", std::string(253, 'a') + "-->B.DO"},
      {std::string(255, 'a'), e + e, std::string(255, 'a') + "-->" + e},   // cut between letters
      {std::string(256, 'a'), e + e, std::string(256, 'a') + "-->"},       // cut inside the first
  };
  for (const Case& c : cases) {
    const std::string name = NestedDisplayName(c.outer, c.member);
    EXPECT_EQ(name, c.expected);
    EXPECT_LE(name.size(), kMaxDisplayNameLength);
  }
}

// Bytes from the first zero onward are dropped, so a leading zero leaves an empty name.
TEST(DisplayNamesTest, MemberNameEndsAtItsFirstZeroByte) {
  EXPECT_EQ(MemberName(std::string("A.COM\0.TXT", 10)), "A.COM");
  EXPECT_EQ(MemberName("dir/B.DOC"), "dir/B.DOC");
  EXPECT_EQ(MemberName(std::string("\0X", 2)), "");
}

}  // namespace
}  // namespace kv
