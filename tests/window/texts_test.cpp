// The window's texts as users of each language see them: Qt's own texts in
// the window's language.

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using TextsTest = WindowTest;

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
