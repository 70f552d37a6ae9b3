// Which signatures are in use and where they come from, as the Viruslist page
// and the About box tell it: the shipped ones, and the imported set with its
// counts, file, import date and databases, or the files looked for, or why
// the set found cannot be used, in the window's language.

#include <QAction>
#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/message_numbers.h"
#include "imported/set/imported_set_builder.h"
#include "session/datetime/format_date_time.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

constexpr int kVirusListTab = 3;
constexpr std::int64_t kImportTime = 1'797'500'000;

// A set of `fileHashes` MD5 file hashes, two PE section hashes and one
// allowed file, imported from two databases.
void WriteImportedSet(const std::string& folder, int fileHashes,
                      std::vector<std::string> origins = {"/var/lib/clamav/main.cvd (version 62)",
                                                          "/var/lib/clamav/daily.cld (version 27500)"}) {
  std::filesystem::create_directories(folder);
  ImportedSetBuilder builder;
  std::array<std::uint8_t, 16> digest{};
  for (int i = 0; i < fileHashes; ++i) {
    digest[0] = static_cast<std::uint8_t>(i);
    builder.AddFileHash(DigestType::Md5, digest, 100 + i, "Test.File-" + std::to_string(i), 0);
  }
  for (std::uint8_t i = 0; i < 2; ++i) {
    digest[1] = i;
    builder.AddSectionHash(DigestType::Md5, digest, 4096, "Test.Section", 1);
  }
  digest[2] = 7;
  builder.AddAllowedHash(DigestType::Md5, digest, 68);
  builder.SetSource({kImportTime, std::move(origins)});
  ASSERT_FALSE(builder.Write(folder).error);
}

class SignatureSourcesTest : public WindowTest {
 protected:
  // English, unless a test chooses another language.
  SignatureSourcesTest() { folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=2\r\n"); }

  // The Viruslist page's lines about the signatures, after it came to the front.
  std::string PageLines() {
    Find<QTabBar>("TabSet1")->setCurrentIndex(0);
    Find<QTabBar>("TabSet1")->setCurrentIndex(kVirusListTab);
    return Find<QLabel>("SignatureSources")->text().toStdString();
  }

  std::string ImportDate() {
    const std::time_t time = kImportTime;
    std::tm local{};
    localtime_r(&time, &local);
    return FormatDateTime(Text(msg::kLastCheckFormat), local);
  }

  std::string ShippedLine() { return "4 signatures shipped with the program, in the folder " + ProgramFolder(); }
};

TEST_F(SignatureSourcesTest, TheViruslistPageTellsTheShippedAndTheImportedSignatures) {
  WriteImportedSet(SystemImportedFolder(), 1000);
  Window();

  EXPECT_EQ(PageLines(), ShippedLine() + "\n" +
                             "1,002 imported signatures: 1,000 file hashes, 2 PE section hashes, 0 body signatures; "
                             "1 allowed files\n"
                             "Imported set: " + SystemImportedFolder() + "imported.kvi, imported on " + ImportDate() +
                             "\n"
                             "Imported from: /var/lib/clamav/main.cvd (version 62), /var/lib/clamav/daily.cld "
                             "(version 27500)");
}

TEST_F(SignatureSourcesTest, TheProgramFoldersSetComesBeforeTheSystemFolders) {
  WriteImportedSet(SystemImportedFolder(), 1000);
  WriteImportedSet(ProgramFolder(), 3);
  Window();
  const std::string lines = PageLines();
  EXPECT_NE(lines.find("\n5 imported signatures: 3 file hashes"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Imported set: " + ProgramFolder() + "imported.kvi,"), std::string::npos) << lines;
}

TEST_F(SignatureSourcesTest, WithoutAUsableSetThePageSaysWhereItLookedOrWhatIsWrong) {
  Window();
  EXPECT_EQ(PageLines(), ShippedLine() + "\nNo imported set: looked for " + ProgramFolder() + "imported.kvi, " +
                             SystemImportedFolder() + "imported.kvi");

  // A damaged set is named, and does not give way to the one behind it.
  WriteImportedSet(SystemImportedFolder(), 3);
  folder.Write("program/imported.kvi", "not an imported set\n");
  const std::string lines = PageLines();
  const std::string unusable = "\nThe imported set " + ProgramFolder() + "imported.kvi cannot be used: ";
  ASSERT_EQ(lines.rfind(ShippedLine() + unusable, 0), 0u) << lines;
  EXPECT_GT(lines.size(), ShippedLine().size() + unusable.size()) << "no reason given";
  EXPECT_EQ(lines.find('\n', ShippedLine().size() + 1), std::string::npos) << lines;

  // Without virus.lst the shipped signatures cannot be counted.
  std::filesystem::remove(ProgramFolder() + "virus.lst");
  EXPECT_EQ(PageLines().rfind("Number of shipped signatures unknown (virus.lst cannot be read), in the folder " +
                                  ProgramFolder() + "\n",
                              0),
            0u);
}

TEST_F(SignatureSourcesTest, ThePageLooksAgainEachTimeItComesToTheFrontAndLetsGoAfter) {
  Window();
  EXPECT_NE(PageLines().find("No imported set"), std::string::npos);
  Find<QTabBar>("TabSet1")->setCurrentIndex(0);
  EXPECT_TRUE(Find<QLabel>("SignatureSources")->text().isEmpty());

  WriteImportedSet(SystemImportedFolder(), 3);  // an import ran meanwhile
  EXPECT_NE(PageLines().find("\n5 imported signatures"), std::string::npos);
}

TEST_F(SignatureSourcesTest, ADatabaseNameWithALineBreakStaysOnItsLine) {
  WriteImportedSet(SystemImportedFolder(), 1, {"/var/lib/clamav/odd\nname.hdb"});
  Window();
  const std::string lines = PageLines();
  EXPECT_NE(lines.find("\nImported from: /var/lib/clamav/odd?name.hdb"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << lines;
}

TEST_F(SignatureSourcesTest, TheAboutBoxShowsTheSameLinesInTheWindowsLanguage) {
  folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=1\r\n");
  WriteImportedSet(SystemImportedFolder(), 1000);
  std::vector<std::string> feet;
  dialogs.On("Form1", [&](QDialog& dialog) {
    feet.push_back(dialog.findChild<QLabel*>("SignatureSources")->text().toStdString());
    return int(QDialog::Accepted);
  });
  Window();
  Find<QAction>("About1")->trigger();

  ASSERT_EQ(feet.size(), 2u);  // the splash at start, then the About box
  EXPECT_EQ(feet[1], PageLines());
  // Italian words and digit groups.
  EXPECT_NE(feet[1].find("1.002 firme importate: 1.000 hash di file"), std::string::npos) << feet[1];
  EXPECT_NE(feet[1].find("Insieme importato: " + SystemImportedFolder() + "imported.kvi, importato il " + ImportDate()),
            std::string::npos)
      << feet[1];
}

}  // namespace
}  // namespace kv::test
