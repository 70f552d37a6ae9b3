// The download-folder dialog TFolderList, run through the scripted dialogs so
// that no dialog waits for a click.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/folderlistdialog/folder_list_dialog.h"
#include "ui/scheduledialog/modal_result.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "tests/internet/watch_test_support.h"
#include "tests/support/gui/gui_test.h"

namespace kv {
namespace {

// Each test gets a scripted dialog runner and a scratch folder named `folder`, which serves as the
// second drive.
class FolderListTest : public test::GuiTest {
 protected:
  // Message number 222 reads "m222", so each control's text shows which message it took; the
  // second drive is the test folder without its trailing slash; showing the dialog runs the
  // handler the test registered.
  FolderListServices Services(const std::string& start) {
    FolderListServices services;
    services.MessageText = [](MessageNumber number) { return "m" + std::to_string(number); };
    services.Drives = {"/", WithoutSlash(Drive())};
    services.StartFolder = start;
    services.RunModal = dialogs.Modal();
    return services;
  }

  // Drops one trailing slash but leaves the root alone: "/tmp/x/" becomes "/tmp/x", while "/"
  // stays "/" because its size is 1.
  static std::string WithoutSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }

  // The test's folder stands in for a second drive.
  const std::string& Drive() const { return folder.Folder(); }
};

TEST_F(FolderListTest, CreationTakesTheTextsOfTheTaggedControls) {
  TFolderList dialog(Services(Drive()));
  EXPECT_EQ(dialog.windowTitle(), "Internet Download");
  EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), "m222");
  EXPECT_EQ(dialog.findChild<QPushButton*>("BitBtn1")->text(), "m2");
  EXPECT_EQ(dialog.findChild<QPushButton*>("BitBtn2")->text(), "m1");
  EXPECT_EQ(dialog.size(), QSize(262, 255));
}

// The panel shortens a long folder to fit; the folder added is the tree's own.
TEST_F(FolderListTest, OkGivesTheTreesFolderInFullEvenWhenThePanelShortensIt) {
  std::string deep = Drive();
  // Four long levels under the test folder, ending in a slash, so the full path is wider than the
  // panel.
  for (int level = 0; level < 4; ++level) deep += "a-rather-long-folder-name-for-downloads-" + std::to_string(level) + "/";
  test::MakeFolder(deep);

  dialogs.On("FolderList", [&](QDialog& shown) {
    auto& dialog = static_cast<TFolderList&>(shown);
    const QString panel = dialog.DirName()->text();
    EXPECT_NE(panel.toStdString(), WithoutSlash(deep));
    EXPECT_TRUE(panel.contains(QChar(0x2026))) << panel.toStdString();
    // BitBtn2, titled by message 1, closes the dialog with the result that ChooseDownloadFolder
    // turns into the tree's folder, with no trailing slash.
    dialog.BitBtn2Click();
    return dialog.result();
  });
  EXPECT_EQ(ChooseDownloadFolder(Services(deep)), WithoutSlash(deep));
}

TEST_F(FolderListTest, CancelAndEscapeGiveNoFolder) {
  dialogs.On("FolderList", [](QDialog& shown) {
    // BitBtn1 closes the dialog with a result that ChooseDownloadFolder turns into nullopt.
    static_cast<TFolderList&>(shown).BitBtn1Click();
    return shown.result();
  });
  EXPECT_EQ(ChooseDownloadFolder(Services(Drive())), std::nullopt);

  dialogs.On("FolderList", [](QDialog& shown) {
    auto& dialog = static_cast<TFolderList&>(shown);
    dialog.show();
    // Escape sent to the tree, not to the dialog, still ends the dialog with the cancel result.
    QTest::keyClick(dialog.DirectoryListBox1(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), kModalCancel);
    return dialog.result();
  });
  EXPECT_EQ(ChooseDownloadFolder(Services(Drive())), std::nullopt);
}

TEST_F(FolderListTest, TheDriveListAndTheTreeFollowEachOther) {
  folder.MakeFolder("downloads");
  TFolderList dialog(Services("/"));
  EXPECT_EQ(dialog.Folder(), "/");
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 0);

  emit dialog.DriveComboBox1()->activated(1);  // the user picks the second drive
  EXPECT_EQ(dialog.Folder(), WithoutSlash(Drive()));

  // Moving the tree below the second drive selects that drive in the list, and moving it back to
  // "/" selects the first; the panel then shows the root in full.
  dialog.DirectoryListBox1()->setDirectory(QString::fromStdString(folder / "downloads"));
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 1);
  dialog.DirectoryListBox1()->setDirectory("/");
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 0);
  EXPECT_EQ(dialog.DirName()->text(), "/");
}

TEST_F(FolderListTest, AStartFolderThatIsGoneStartsAtTheHomeFolder) {
  // A start folder that does not exist falls back to the home folder as Qt reports it.
  TFolderList dialog(Services(folder / "missing"));
  EXPECT_EQ(dialog.Folder(), QDir::homePath().toStdString());
}

}  // namespace
}  // namespace kv
