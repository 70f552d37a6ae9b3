// TSetupForm with scripted message boxes, over a setup folder and a home of the
// test's own: texts in the language picked, the folder page, the free space,
// and installations started and stopped from the window's buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/stepbar/step_bar.h"
#include "platform/freespace/free_space.h"
#include "platform/profile/profile_file.h"
#include "tests/setup/setup_test_support.h"
#include "tests/support/gui/gui_test.h"
#include "ui/setup/setup_window.h"

namespace kv {
namespace {

// The window over a setup folder of the test's own; the base fixture points
// HOME and the XDG folders at scratch folders, and the installation's own
// files go to the fixture's scratch home.
class SetupWindowTest : public test::GuiTest {
 protected:
  // The setup folder is made before any test opens the window; mountRoot keeps the trailing slash
  // that MakeFolder gives.
  SetupWindowTest() {
    fixture.MakeSetup();
    mountRoot = fixture.target.MakeFolder("media/usb");
    // Boxes are recorded with their texts and captions, and confirmed.
    for (const char* name : {"ErrorBox", "ChangeDiskette"}) {
      // Both kinds of box go through the same recorder. Returning Ok confirms each box at once, so
      // an installation goes on without a user.
      dialogs.On(name, [this](QDialog& dialog) {
        const auto& box = static_cast<QMessageBox&>(dialog);
        boxes.push_back(box.objectName() + ": " + box.text());
        captions.push_back(box.windowTitle());
        return int(QMessageBox::Ok);
      });
    }
  }

  void TearDown() override {
    window.reset();
    GuiTest::TearDown();
    // WNOHANG reaps children that have already exited, such as the started stub, without waiting
    // on one that is still running.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // The window is built on first use, so a test can change fixture.services or the locale first,
  // as the free-space and locale tests do.
  TSetupForm& Window() {
    if (!window) {
      SetupWindowSetup setup;
      setup.SetupFolder = fixture.setup.Folder();
      // HomeFolder is given without the trailing slash that Folder() carries.
      setup.HomeFolder = fixture.home.Folder().substr(0, fixture.home.Folder().size() - 1);
      setup.Installer = fixture.services;
      setup.Interaction = &dialogs;
      // There are two mount points, root and the scratch media/usb, both without a trailing slash,
      // so the drive box's index 1 stands for mountRoot.
      setup.MountPoints = [this] { return std::vector<std::string>{"/", mountRoot.substr(0, mountRoot.size() - 1)}; };
      window = std::make_unique<TSetupForm>(std::move(setup));
      window->show();
    }
    return *window;
  }

  template <typename T>
  T* Find(const char* name) {
    // A missing widget records a failure naming it but still returns null, so a call through the
    // result then crashes the test.
    T* found = Window().findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Expected texts are read from the catalogue that MakeSetup's Copies puts into the setup folder.
  QString Text(MessageNumber number, std::uint16_t language) const {
    MessageCatalogue catalogue(fixture.setup.Folder() + "langua.ge");
    catalogue.SetLanguageNumber(language);
    return QString::fromStdString(catalogue.GetDisplayText(number));
  }

  QString Destination() { return Find<QLineEdit>("Edit1")->text(); }
  QString Page(const char* notebook) { return Find<QStackedWidget>(notebook)->currentWidget()->objectName(); }

  test::SetupFixture fixture;
  std::string mountRoot;
  std::vector<QString> boxes;     // "name: text" of every box shown
  std::vector<QString> captions;  // and their captions
  std::unique_ptr<TSetupForm> window;
};

// With no locale set by the test, the window is expected to start in language 1 with the home
// folder plus the program's name as destination.
TEST_F(SetupWindowTest, StartsInItalianWithTheHomeDestination) {
  TSetupForm& form = Window();
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.size(), QSize(644, 478));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Find<QLabel>("Label2")->text(), "Karvelon Antivirus");
  EXPECT_EQ(Find<QLabel>("Label13")->pos(), QPoint(17, 13));
  EXPECT_EQ(Find<QLabel>("Label1")->text(), Text(msg::kSetupSubtitle, 1));
  EXPECT_EQ(Destination().toStdString(), fixture.home.Folder() + "Karvelon");
  EXPECT_TRUE(Find<QRadioButton>("RadioButton5")->isChecked());  // Italiano
  EXPECT_TRUE(Find<QCheckBox>("VxD")->isChecked());
  EXPECT_EQ(Find<QLabel>("needspace")->text(), "2914000");
  EXPECT_EQ(Find<QLabel>("freespace")->text(), "10000000");  // the fixture's free space
  EXPECT_EQ(Page("Notebook1"), "Default");
  EXPECT_EQ(Page("Notebook2"), "0");
  EXPECT_FALSE(Find<QLabel>("Image1")->pixmap().isNull());
  EXPECT_FALSE(Find<QLabel>("Image2")->pixmap().isNull());
}

TEST_F(SetupWindowTest, ChoosingALanguageRelabelsEveryTaggedControl) {
  Window();
  Find<QRadioButton>("RadioButton2")->click();  // English
  EXPECT_EQ(window->Language(), kLanguageEnglish);

  int tagged = 0;
  for (QWidget* control : window->findChildren<QWidget*>()) {
    const QVariant tag = control->property("Tag");
    if (!tag.isValid()) continue;
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), Text(static_cast<MessageNumber>(tag.toInt()), 2)) << label->objectName().toStdString();
      ++tagged;
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), Text(static_cast<MessageNumber>(tag.toInt()), 2)) << button->objectName().toStdString();
      ++tagged;
    }
  }
  EXPECT_EQ(tagged, 14);  // Label1, 3, 4, 6, 7, 12, 14, 15, 17, 18; Button1, 2, 4, 5
  QStringList lines;
  // Memo1 is expected to hold messages 100 through 105 in the chosen language, six lines joined by
  // line breaks.
  for (MessageNumber n = 100; n <= 105; ++n) lines << Text(n, 2);
  EXPECT_EQ(Find<QTextEdit>("Memo1")->toPlainText(), lines.join('\n'));
  // The language buttons keep their own names.
  EXPECT_EQ(Find<QRadioButton>("RadioButton1")->text(), "Deutsch");
  EXPECT_EQ(Find<QRadioButton>("RadioButton2")->text(), "English");

  Find<QRadioButton>("RadioButton1")->click();  // Deutsch
  EXPECT_EQ(Find<QPushButton>("Button1")->text(), Text(msg::kSetupInstall, 4));
  EXPECT_EQ(Find<QTextEdit>("Memo1")->toPlainText().split('\n').front(), Text(100, 4));
}

TEST_F(SetupWindowTest, FolderPageSetsTheDestination) {
  Window();
  Find<QPushButton>("Button5")->click();
  EXPECT_EQ(Page("Notebook2"), "1");

  // A mount point root: its folder + "Karvelon".
  auto* drives = Find<QComboBox>("DriveComboBox1");
  ASSERT_EQ(drives->count(), 2);
  // The handler is called with an index instead of changing the combo. Index 1 gives mountRoot +
  // "Karvelon"; index 0, the root, gives "/Karvelon" with no doubled slash.
  window->DriveComboBox1Change(1);
  EXPECT_EQ(Destination().toStdString(), mountRoot + "Karvelon");
  window->DriveComboBox1Change(0);
  EXPECT_EQ(Destination(), "/Karvelon");

  // A plain folder chosen in the folder list.
  const std::string folder = fixture.target.MakeFolder("media/usb/Programs");
  // Setting the list's directory alone is expected to update Edit1.
  Find<DirectoryListBox>("DirectoryListBox1")->setDirectory(QString::fromStdString(folder));
  EXPECT_EQ(Destination().toStdString(), folder + "Karvelon");

  Find<QPushButton>("Button4")->click();
  EXPECT_EQ(Page("Notebook2"), "0");
}

TEST_F(SetupWindowTest, EmptyDestinationShowsNoFreeSpace) {
  // With the real free space the label starts above zero. FreeBytesFor("") is 0, so clearing Edit1
  // must show "0".
  fixture.services.FreeSpace = FreeBytesFor;
  Window();
  EXPECT_NE(Find<QLabel>("freespace")->text(), "0");
  Find<QLineEdit>("Edit1")->clear();
  EXPECT_EQ(window->FreeSpaceCheck(), 0u);
  EXPECT_EQ(Find<QLabel>("freespace")->text(), "0");
}

// The plan's prompt produces the single change-diskette box; confirming it lets the copy go on,
// and the window closes once installation ends.
TEST_F(SetupWindowTest, InstallsAndStartsTheScanner) {
  Window();
  Find<QRadioButton>("RadioButton2")->click();
  const std::string destination = fixture.target.Folder() + "My Karvelon";
  Find<QLineEdit>("Edit1")->setText(QString::fromStdString(destination));
  Find<QPushButton>("Button1")->click();

  // The box text keeps the space that PromptText leaves after removing the '#'.
  ASSERT_EQ(boxes, std::vector<QString>{"ChangeDiskette:  Insert DISK2"});
  EXPECT_EQ(captions, std::vector<QString>{"Change diskette"});
  EXPECT_FALSE(window->isVisible());  // closed: setup ends
  EXPECT_EQ(Find<QLabel>("status")->text(), "Installazione completata");
  EXPECT_EQ(Find<QListWidget>("ListBox1")->count(), 3);
  EXPECT_EQ(Find<QListWidget>("ListBox2")->item(0)->text(), "karvelon.zip");
  EXPECT_EQ(Find<StepBar>("StepBar1")->Max(), 2914000);
  EXPECT_EQ(test::ReadFile(destination + "/data.bin"), test::ReadFile(fixture.ProgramFile("data.bin")));
  // The stub writes its marker relative to its working folder, so finding it in the destination
  // shows that the scanner was started there.
  EXPECT_TRUE(test::WaitForFile(destination + "/" + test::SetupFixture::kStartMarker));
}

TEST_F(SetupWindowTest, TooLittleSpaceIsRefusedInTheChosenLanguage) {
  // 100 bytes is below the needed size, so Button1 must refuse before copying, with French text
  // and caption, and leave the window open for another try.
  fixture.services.FreeSpace = [](const std::string&) -> std::uint64_t { return 100; };
  Window();
  Find<QRadioButton>("RadioButton4")->click();  // Français
  Find<QPushButton>("Button1")->click();
  ASSERT_EQ(boxes, std::vector<QString>{"ErrorBox: " + Text(msg::kSetupNotEnoughSpace, 3)});
  EXPECT_EQ(captions, std::vector<QString>{"Erreur d'installation"});
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());
  EXPECT_TRUE(window->isVisible());
}

// An existing installation is snapshotted, modes and bytes, and must be identical after the stop.
TEST_F(SetupWindowTest, Button2DuringTheCopyStopsAndKeepsTheOldInstallation) {
  Window();
  const std::string destination = fixture.target.MakeFolder("Karvelon");
  fixture.target.Write("Karvelon/karvelon", "old", 0755);
  const auto before = test::Snapshot(destination);
  Find<QLineEdit>("Edit1")->setText(QString::fromStdString(destination));

  // The click waits in the event queue until the installation lets the
  // window handle its events, during the copy of the first file.
  QPushButton* button2 = Find<QPushButton>("Button2");
  // Button1's click runs the installation within the click itself, so a plain call to Button2's
  // click would come only after the installation had finished.
  QMetaObject::invokeMethod(button2, &QPushButton::click, Qt::QueuedConnection);
  Find<QPushButton>("Button1")->click();

  EXPECT_TRUE(boxes.empty());
  // No box at all and an unchanged snapshot: a stop is expected to restore the folder without
  // asking.
  EXPECT_EQ(test::Snapshot(destination), before);
  EXPECT_EQ(Find<QLabel>("status")->text(), "Si sono verificati errori!");
  EXPECT_EQ(Page("Notebook1"), "bitmap");
  EXPECT_TRUE(Find<QPushButton>("Button1")->isEnabled());  // another attempt may follow
  EXPECT_TRUE(window->isVisible());  // only a second Button2 leaves
  button2->click();
  EXPECT_FALSE(window->isVisible());
}

// The texts that once stayed fixed: Italiano and English keep their words,
// the other languages have their own.
TEST_F(SetupWindowTest, FolderPageButtonAndBoxCaptionsFollowTheLanguage) {
  const struct {
    const char* button;  // the language's radio button
    const char* back;
    const char* diskette;
    const char* error;
  } cases[] = {
      {"RadioButton5", "<< Indietro", "Change diskette", "Setup error"},
      {"RadioButton2", "<< Indietro", "Change diskette", "Setup error"},
      {"RadioButton1", "<< Zur\u00fcck", "Diskette wechseln", "Installationsfehler"},
      {"RadioButton3", "<< Atr\u00e1s", "Cambiar disquete", "Error de instalaci\u00f3n"},
  };
  Window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Find<QRadioButton>(c.button)->click();
    EXPECT_EQ(Find<QPushButton>("Button4")->text(), QString::fromUtf8(c.back));
    // Captions are cleared in each round, so only this language's two captions are compared, in
    // call order.
    captions.clear();
    window->ShowChangeDiskette("Insert DISK2");
    window->ShowError("x");
    EXPECT_EQ(captions, (std::vector<QString>{QString::fromUtf8(c.diskette), QString::fromUtf8(c.error)}));
  }
}

TEST_F(SetupWindowTest, FirstLanguageIsTheLocales) {
  const struct {
    const char* variable;
    const char* locale;
    const char* checked;
    std::uint16_t language;
  } cases[] = {
      {"LANG", "de_DE.UTF-8", "RadioButton1", kLanguageDeutsch},
      {"LC_ALL", "es_ES", "RadioButton3", kLanguageEspanol},
      {"LANG", "C.UTF-8", "RadioButton5", kLanguageItaliano},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The locale is read when the window is built, hence the rebuild in each round. The variable
    // is removed right after, so later rounds and tests see only their own. C.UTF-8 is expected to
    // fall back to Italiano.
    qputenv(c.variable, c.locale);
    window.reset();
    Window();
    qunsetenv(c.variable);
    EXPECT_EQ(window->Language(), c.language);
    EXPECT_TRUE(Find<QRadioButton>(c.checked)->isChecked());
    EXPECT_EQ(Find<QPushButton>("Button1")->text(), Text(msg::kSetupInstall, c.language));
  }
  // The language installed is the one shown.
  Find<QLineEdit>("Edit1")->setText(QString::fromStdString(fixture.target.Folder() + "Karvelon"));
  Find<QPushButton>("Button1")->click();
  // The last window was built under C.UTF-8, so the language stored under "Langue"/"Setup" must be
  // Italiano.
  EXPECT_EQ(ProfileFile(fixture.SettingsFile()).ReadInteger("Langue", "Setup", 0), kLanguageItaliano);
}

TEST_F(SetupWindowTest, SecondRunProposesTheRecordedFolder) {
  const std::string destination = fixture.target.Folder() + "Elsewhere/Karvelon";
  Window();
  std::filesystem::create_directories(fixture.target.Folder() + "Elsewhere");
  Find<QLineEdit>("Edit1")->setText(QString::fromStdString(destination));
  Find<QPushButton>("Button1")->click();
  ASSERT_TRUE(test::Exists(destination + "/data.bin")) << boxes.size();

  // Destination() rebuilds the window through Window(), and the new window is expected to propose
  // the folder that the first installation recorded.
  window.reset();
  EXPECT_EQ(Destination().toStdString(), destination);
}

}  // namespace
}  // namespace kv
