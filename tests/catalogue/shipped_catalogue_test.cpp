// The langua.ge that the build puts in the program folder.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"
#include "session/datetime/format_date_time.h"
#include "tests/catalogue/catalogue_test_support.h"
#include "tools/kvlang/catalogue_dump.h"

namespace kv {
namespace {

// The file is looked for where the build places it, so these tests need a build that has produced
// it.
const std::filesystem::path kShippedCatalogue = std::filesystem::path(KV_PROGRAM_DIR) / kLanguageFileName;
constexpr std::uint16_t kLanguages[] = {kLanguageItaliano, kLanguageEnglish, kLanguageFrancais, kLanguageDeutsch,
                                        kLanguageEspanol};

// Each number listed as in use must give a non-empty text in each of the five languages. A text of
// length 0 counts as missing.
TEST(ShippedCatalogueTest, EveryNumberInUseHasATextInAllFiveLanguages) {
  MessageCatalogue catalogue(kShippedCatalogue);
  for (const std::uint16_t language : kLanguages) {
    catalogue.SetLanguageNumber(language);
    for (const MessageNumber number : msg::kMessageNumbersInUse) {
      EXPECT_FALSE(catalogue.GetMessageText(number).empty()) << "message " << number << ", language " << language;
    }
  }
}

// The string's characters are viewed as bytes without copying. With no problems, the message count
// equals the numbers in use, and the text count equals those numbers times five. Together these
// rule out any extra number, and any extra text for a number.
TEST(ShippedCatalogueTest, HoldsOnlyTheNumbersInUseAndDumpsCleanly) {
  const std::string bytes = test::ReadFile(kShippedCatalogue);
  const CatalogueDump dump = DumpCatalogue(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(dump.problems.empty()) << dump.problems.front();
  EXPECT_EQ(dump.messageCount, msg::kMessageNumbersInUse.size());
  EXPECT_EQ(dump.textCount, msg::kMessageNumbersInUse.size() * std::size(kLanguages));
}

// Texts are compared exactly, so trailing blanks such as "Lista virus " and the double blank in
// "Muove  files infetti" are part of what must be kept.
TEST(ShippedCatalogueTest, ItalianKeepsTheDesignTexts) {
  struct Case {
    MessageNumber number;
    const char* text;
  };
  const std::vector<Case> cases = {
      {msg::kOk, "&OK"},
      {msg::kCancel, "&Annulla"},
      {msg::kMenuFile, "&File"},
      {msg::kMenuAbout, "&About..."},
      {msg::kMenuActivateTimer, "Attiva timer"},
      {msg::kMenuInternetMode, "Modalità Internet"},
      {msg::kResourcesToCheck, "Risorse da Controllare"},
      {msg::kScanButton, "Scansione"},
      {msg::kExitButton, "Esci"},
      {msg::kVirusListLabel, "Lista virus "},
      {msg::kAddFolderButton, "Aggiungi "},
      {msg::kRemoveResourcesButton, "Rimuovi "},
      {msg::kAddFileButton, "Aggiungi file"},
      {msg::kUseTimerLabel, "Usa Timer"},
      {msg::kSchedulerCaption, "Controllo automatico"},
      {msg::kSchedulerDay, "Giorno "},
      {msg::kSunday, "Domenica"},
      {153, "Mercoledi"},
      {msg::kEveryDay, "Ogni Giorno"},
      {msg::kSchedulerMonth, "Mese"},
      {msg::kJanuary, "Gennaio"},
      {msg::kDecember, "Dicembre"},
      {msg::kEveryMonth, "Ogni Mese"},
      {msg::kSchedulerHour, "Ora"},
      {msg::kSchedulerMinutes, "Minuti"},
      {msg::kPathEditorCaption, "Path editor"},
      {msg::kActionListLabel, "Opzioni"},
      {msg::kActionCopy, "Copia files infetti"},
      {msg::kActionMove, "Muove  files infetti"},
      {msg::kActionDelete, "Elimina files"},
      {msg::kActionRename, "Rinomina"},
      {msg::kActionClean, "Pulisce"},
      {msg::kDestinationFolderLabel, "Directory di destinazione"},
      {msg::kInternetModeLabel, "Attiva modalità internet"},
      {msg::kDownloadFoldersLabel, "Directory di download da controllare"},
      {msg::kAddDownloadFolder, "Aggiungi"},
      {msg::kRemoveDownloadFolders, "Rimuovi"},
      {msg::kCurrentFolderLabel, "Directory corrente "},
      {msg::kTabSetup, "Setup"},
      {msg::kTabReport, "Report"},
      {msg::kTabInternet, "Internet"},
      {msg::kTabVirusList, "Viruslist"},
      {msg::kTabUpdate, "Update"},
  };
  MessageCatalogue catalogue(kShippedCatalogue);
  catalogue.SetLanguageNumber(kLanguageItaliano);
  // GetDisplayText is used so that accented texts such as "Modalità Internet" compare as UTF-8.
  for (const Case& c : cases) EXPECT_EQ(catalogue.GetDisplayText(c.number), c.text) << c.number;
}

// Texts that every language once showed alike: Italiano and English keep
// those words, the other three languages have words of their own.
TEST(ShippedCatalogueTest, OnceFixedTextsKeepTheirWordsInItalianAndEnglishOnly) {
  struct Case {
    MessageNumber number;
    const char* kept;     // Italiano and English
    const char* deutsch;  // one of the others
  };
  const Case cases[] = {
      {msg::kSetupCopying, "Copia di ", "Kopiere "},
      {msg::kSetupBack, "<< Indietro", "<< Zur\u00fcck"},
      {msg::kSetupDisketteCaption, "Change diskette", "Diskette wechseln"},
      {msg::kSetupErrorCaption, "Setup error", "Installationsfehler"},
      {msg::kSetupCannotWrite, "Cannot write ", "Kann nicht schreiben: "},
      {msg::kTrayShow, "Mostra Karvelon", "Karvelon anzeigen"},
      {msg::kTrayHide, "Nascondi Pannello", "Fenster ausblenden"},
      {msg::kTrayStartScan, "Avvia Scansione", "Pr\u00fcfung starten"},
      {msg::kTrayClose, "Chiudi Karvelon", "Karvelon beenden"},
      {msg::kNoResourceSelected, "Nessuna risorsa selezionata!", "Keine Ressource ausgew\u00e4hlt!"},
      {msg::kStopButton, "Stop", "Stopp"},
  };
  MessageCatalogue catalogue(kShippedCatalogue);
  for (const Case& c : cases) {
    for (const std::uint16_t language : {kLanguageItaliano, kLanguageEnglish}) {
      catalogue.SetLanguageNumber(language);
      // Italiano and English must show the same kept words.
      EXPECT_EQ(catalogue.GetDisplayText(c.number), c.kept) << c.number << ", language " << language;
    }
    catalogue.SetLanguageNumber(kLanguageDeutsch);
    // Deutsch is checked against exact words, standing in for the languages that have their own.
    EXPECT_EQ(catalogue.GetDisplayText(c.number), c.deutsch) << c.number;
    for (const std::uint16_t language : {kLanguageFrancais, kLanguageEspanol}) {
      catalogue.SetLanguageNumber(language);
      // For Francais and Espanol the test only requires that the text differs from the kept words.
      EXPECT_NE(catalogue.GetDisplayText(c.number), c.kept) << c.number << ", language " << language;
    }
  }
}

TEST(ShippedCatalogueTest, LastCheckFormatIsADateTimePictureInEveryLanguage) {
  std::tm time{};
  // tm_year counts from 1900, and tm_mon counts from 0, so 10 is November and the formatted text
  // must show "11". The time is 23 November 2024 at 21:45.
  time.tm_year = 2024 - 1900;
  time.tm_mon = 10;
  time.tm_mday = 23;
  time.tm_hour = 21;
  time.tm_min = 45;
  MessageCatalogue catalogue(kShippedCatalogue);
  for (const std::uint16_t language : kLanguages) {
    catalogue.SetLanguageNumber(language);
    const std::string shown = FormatDateTime(catalogue.GetMessageText(msg::kLastCheckFormat), time);
    EXPECT_NE(shown.find("2024"), std::string::npos) << shown;
    EXPECT_NE(shown.find("23"), std::string::npos) << shown;
    EXPECT_NE(shown.find("11"), std::string::npos) << shown;
    EXPECT_NE(shown.find("45"), std::string::npos) << shown;
    // The hour is not checked. The output must not contain any of the lowercase letters d, m, y,
    // h, n or s, so the formatted text may carry none of them literally.
    EXPECT_EQ(shown.find_first_of("dmyhns"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace kv
