// The window's texts as users of each language see them: every caption
// whole with the fonts Debian installs by default (fonts-dejavu-core), and
// Qt's own texts in the window's language.

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using TextsTest = WindowTest;

// The captions of the shown labels and buttons that do not fit their
// controls: "name: text (needs N, has M pixels)".
std::vector<std::string> CutCaptions(const QWidget& window) {
  std::vector<std::string> cut;
  auto note = [&](const QWidget& control, const QString& text, int needs, int has) {
    if (needs > has) {
      cut.push_back(control.objectName().toStdString() + ": " + text.toStdString() + " (needs " +
                    std::to_string(needs) + ", has " + std::to_string(has) + " pixels)");
    }
  };
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
    const int has = label->contentsRect().width() - 2 * label->margin();
    note(*label, label->text(), label->fontMetrics().horizontalAdvance(label->text()), has);
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    note(*button, button->text(), button->sizeHint().width(), button->width());
  }
  return cut;
}

TEST_F(TextsTest, EveryCaptionFitsItsControlInEveryLanguage) {
  // The widest clock: every digit an 8 would be wider still in most fonts.
  clock = [] {
    std::tm wide{};
    wide.tm_hour = 20, wide.tm_min = 58, wide.tm_sec = 58;
    wide.tm_mday = 28, wide.tm_mon = 11, wide.tm_year = 2028 - 1900;
    return wide;
  };
  for (int language = 1; language <= 5; ++language) {
    SCOPED_TRACE(language);
    folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=" + std::to_string(language) + "\r\n");
    TMain window(Setup(32));
    window.show();
    window.Timer1Timer();
    auto* tabs = window.findChild<QTabBar*>("TabSet1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
      tabs->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      for (const std::string& cut : CutCaptions(window)) ADD_FAILURE() << "tab " << tab << ", " << cut;
    }
    ASSERT_TRUE(window.close());
  }
}

// Qt's texts come from Debian's qt6-translations-l10n: the file dialog's
// buttons and labels speak the window's language.
TEST_F(TextsTest, QtsOwnTextsSpeakTheWindowsLanguage) {
  struct Case {
    int language;
    const char* cancel;
    const char* lookIn;
  };
  const Case cases[] = {{1, "Annulla", "Cerca in:"},       {2, "Cancel", "Look in:"},
                        {3, "Annuler", "Voir dans :"}, {4, "Abbrechen", "Suchen in:"},
                        {5, "Cancelar", "Ver en:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=" + std::to_string(c.language) + "\r\n");
    TMain window(Setup(32));
    window.show();
    QString cancel;
    QString lookIn;
    dialogs.On("SaveDialog1", [&](QDialog& dialog) {
      auto& fileDialog = static_cast<QFileDialog&>(dialog);
      fileDialog.setOption(QFileDialog::DontUseNativeDialog);
      fileDialog.show();
      QCoreApplication::processEvents();
      if (auto* buttons = fileDialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* button = buttons->button(QDialogButtonBox::Cancel)) cancel = button->text();
      }
      if (auto* label = fileDialog.findChild<QLabel*>("lookInLabel")) lookIn = label->text();
      fileDialog.hide();
      return int(QDialog::Rejected);
    });
    window.findChild<QAction*>("SalvaReport1")->trigger();  // off
    window.findChild<QAction*>("SalvaReport1")->trigger();  // on: asks for the log
    EXPECT_EQ(cancel.remove('&').toStdString(), c.cancel);
    EXPECT_EQ(lookIn.toStdString(), c.lookIn);
    ASSERT_TRUE(window.close());
  }
}

}  // namespace
}  // namespace kv::test
