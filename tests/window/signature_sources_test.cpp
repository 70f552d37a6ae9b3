// Which signatures are in use and where they come from, as the Viruslist page
// and the About box tell it: the shipped ones, and the imported set with its
// counts, file, import date and databases, or why there is none, in the
// window's language.

#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "catalogue/message_numbers.h"
#include "session/datetime/format_date_time.h"
#include "tests/window/window_test_support.h"
#include "ui/signaturesources/signature_sources.h"

namespace kv::test {
namespace {

constexpr int kVirusListTab = 3;

SignatureSources Shipped(const std::string& programFolder) {
  SignatureSources sources;
  sources.programFolder = programFolder;
  sources.shippedCount = 4;
  sources.placesLookedIn = {programFolder + "imported.kvi", "/var/lib/karvelon/imported.kvi"};
  return sources;
}

SignatureSources WithImportedSet(const std::string& programFolder) {
  SignatureSources sources = Shipped(programFolder);
  ImportedSetInUse set;
  set.path = "/var/lib/karvelon/imported.kvi";
  set.counts = {.fileHashes = 6'600'000, .sectionHashes = 1'900'000, .allowedHashes = 12, .bodies = 200'345};
  set.importTime = 1'797'500'000;
  set.origins = {"/var/lib/clamav/main.cvd (version 62)", "/var/lib/clamav/daily.cld (version 27500)"};
  sources.imported = set;
  return sources;
}

class SignatureSourcesTest : public WindowTest {
 protected:
  // The Viruslist page's lines about the signatures, after it came to the front.
  std::string PageLines() {
    Find<QTabBar>("TabSet1")->setCurrentIndex(kVirusListTab);
    return Find<QLabel>("SignatureSources")->text().toStdString();
  }

  std::string ImportDate(std::int64_t seconds) {
    const std::time_t time = seconds;
    std::tm local{};
    localtime_r(&time, &local);
    return FormatDateTime(Text(msg::kLastCheckFormat), local);
  }
};

TEST_F(SignatureSourcesTest, TheViruslistPageTellsTheShippedAndTheImportedSignatures) {
  readSignatures = WithImportedSet;
  Window();

  const std::string program = ProgramFolder();
  EXPECT_EQ(PageLines(),
            "4 signatures shipped with the program, in the folder " + program + "\n"
            "8,700,345 imported signatures: 6,600,000 file hashes, 1,900,000 PE section hashes, "
            "200,345 body signatures; 12 allowed files\n"
            "Imported set: /var/lib/karvelon/imported.kvi, imported on " + ImportDate(1'797'500'000) + "\n"
            "Imported from: /var/lib/clamav/main.cvd (version 62), /var/lib/clamav/daily.cld (version 27500)");
}

TEST_F(SignatureSourcesTest, WithoutAUsableSetThePageSaysWhereItLookedOrWhatIsWrong) {
  struct Case {
    const char* name;
    std::function<void(SignatureSources&)> change;
    std::string secondLine;
  };
  const Case cases[] = {
      {"none found", [](SignatureSources&) {},
       "No imported set: looked for " + ProgramFolder() + "imported.kvi, /var/lib/karvelon/imported.kvi"},
      {"damaged",
       [](SignatureSources& sources) {
         sources.unusablePath = "/var/lib/karvelon/imported.kvi";
         sources.unusableReason = "a section lies outside the file";
       },
       "The imported set /var/lib/karvelon/imported.kvi cannot be used: a section lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readSignatures = [&c](const std::string& programFolder) {
      SignatureSources sources = Shipped(programFolder);
      c.change(sources);
      return sources;
    };
    window_.reset();
    Window();
    EXPECT_EQ(PageLines(), "4 signatures shipped with the program, in the folder " + ProgramFolder() + "\n" +
                               c.secondLine);
  }
}

TEST_F(SignatureSourcesTest, ThePageReadsThemAgainEachTimeItComesToTheFrontAndLetsGoAfter) {
  bool imported = false;
  readSignatures = [&imported](const std::string& programFolder) {
    return imported ? WithImportedSet(programFolder) : Shipped(programFolder);
  };
  Window();
  EXPECT_EQ(PageLines().find("imported signatures"), std::string::npos);

  Find<QTabBar>("TabSet1")->setCurrentIndex(0);
  EXPECT_TRUE(Find<QLabel>("SignatureSources")->text().isEmpty());
  imported = true;  // an import ran meanwhile
  EXPECT_NE(PageLines().find("8,700,345 imported signatures"), std::string::npos);
}

TEST_F(SignatureSourcesTest, TheAboutBoxShowsTheSameLinesInTheWindowsLanguage) {
  folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=1\r\n");
  readSignatures = WithImportedSet;
  std::vector<std::string> feet;
  dialogs.On("Form1", [&](QDialog& dialog) {
    feet.push_back(dialog.findChild<QLabel*>("SignatureSources")->text().toStdString());
    return int(QDialog::Accepted);
  });
  Window();
  Find<QAction>("About1")->trigger();

  ASSERT_EQ(feet.size(), 2u);  // the splash at start, then the About box
  EXPECT_EQ(feet[1], PageLines());
  // Italian digit groups and words.
  EXPECT_NE(feet[1].find("8.700.345 firme importate"), std::string::npos) << feet[1];
  EXPECT_NE(feet[1].find("Insieme importato: /var/lib/karvelon/imported.kvi, importato il " + ImportDate(1'797'500'000)),
            std::string::npos)
      << feet[1];
}

TEST_F(SignatureSourcesTest, TheProgramFolderIsLookedInBeforeTheSystemFolder) {
  const SignatureSources sources = ReadSignatureSources(ProgramFolder());
  EXPECT_EQ(sources.programFolder, ProgramFolder());
  EXPECT_EQ(sources.shippedCount, 4u);  // the shipped test patterns
  ASSERT_EQ(sources.placesLookedIn.size(), 2u);
  EXPECT_EQ(sources.placesLookedIn[0], ProgramFolder() + "imported.kvi");
  EXPECT_EQ(sources.placesLookedIn[1], "/var/lib/karvelon/imported.kvi");
}

}  // namespace
}  // namespace kv::test
