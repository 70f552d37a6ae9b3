// The action windows, scripted: the destination dialog, the action window's
// run with its cancel, progress and animation, and the entry point the
// report window calls. Modal dialogs are driven by code, never clicked.

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/actions/action_animation.h"
#include "ui/actions/fcopia.h"
#include "ui/actions/form_dettagli.h"
#include "ui/actions/frame_box.h"
#include "ui/actions/start_action.h"
#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/stepbar/step_bar.h"
#include "report/report_list.h"
#include "tests/actions/action_test_support.h"
#include "tests/support/gui/gui_test.h"

namespace kv::test {
namespace {

using namespace ReportFlags;

// These flags are set on every infected file row that these tests add.
constexpr std::uint32_t kInfectedFileFlags = 0x00010001;
// One action run is expected to send exactly one hold and then one release.
const std::vector<std::uint32_t> kHoldThenRelease = {DriverLink::DriverHold, DriverLink::DriverRelease};

std::string MessageText(MessageNumber number) {
  // Only the delete question gets real text, with %1 for the count; every other number becomes "m"
  // plus the number, so a caption such as "m181" shows which message was used.
  if (number == msg::kDeleteQuestion) return "Delete %1 files?";
  return "m" + std::to_string(number);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

class ActionWindowTest : public GuiTest {
 protected:
  // Each call builds the services from the fixture: its animation, a link to the fake scanner's
  // socket, the scratch folder, and the scripted modal runner.
  ActionServices Services() {
    return ActionServices{.MessageText = MessageText,
                          .Animation = animation,
                          .Driver = DriverLink(scanner.path()),
                          .ProgramFolder = folder.Folder(),
                          .CleanerTimeout = kCleanerTimeout,
                          .RunModal = dialogs.Modal(),
                          .Drives = {"/"}};
  }

  // Infected files F0.EXE, F1.EXE, ... listed in the report.
  void AddInfectedFiles(int count) {
    // Row i of the report is F<i>.EXE, holding "virus".
    for (int i = 0; i < count; ++i) {
      const std::string path = folder / ("F" + std::to_string(i) + ".EXE");
      WriteFile(path, "virus");
      AddScannedFile(report, path, kInfectedFileFlags);
    }
  }

  // Services points the driver link at this socket, so Codes sees what every action sent.
  FakeResidentScanner scanner{folder / "driver.sock"};
  ActionAnimation animation;
  ReportList report;
};

TEST_F(ActionWindowTest, DestinationDialogTakesItsCaptionsFromTheCatalogue) {
  TFormDettagli dialog(MessageText, {"/"}, Q(folder.Folder()));
  EXPECT_EQ(dialog.Label2()->text(), "m181");
  EXPECT_EQ(dialog.Button1()->text(), "m2");
  EXPECT_EQ(dialog.Button2()->text(), "m1");
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
}

TEST_F(ActionWindowTest, DestinationDialogGivesTheListedFolderWithASlash) {
  ASSERT_EQ(::mkdir((folder / "quarantine").c_str(), 0755), 0);
  const struct {
    std::string folder;
    std::string destination;
  } cases[] = {{folder / "quarantine", folder / "quarantine/"}, {"/", "/"}};
  for (const auto& c : cases) {
    TFormDettagli dialog(MessageText, {"/"}, Q(c.folder));
    dialog.show();
    dialog.Button2Click();
    EXPECT_EQ(dialog.result(), TFormDettagli::kModalOk);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.DestinationFolder(), c.destination);
  }
}

TEST_F(ActionWindowTest, DestinationDialogCancelsByButtonEscapeAndClose) {
  const std::vector<std::pair<const char*, std::function<void(TFormDettagli&)>>> cancels = {
      {"Button1", [](TFormDettagli& d) { d.Button1Click(); }},
      {"Escape in the folder list", [](TFormDettagli& d) { QTest::keyClick(d.DirectoryListBox1(), Qt::Key_Escape); }},
      {"Escape in the drive list", [](TFormDettagli& d) { QTest::keyClick(d.DriveComboBox1(), Qt::Key_Escape); }},
      {"window closed", [](TFormDettagli& d) { d.close(); }},
  };
  // SCOPED_TRACE names the cancel that failed.
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    TFormDettagli dialog(MessageText, {"/"}, Q(folder.Folder()));
    dialog.show();
    cancel(dialog);
    EXPECT_EQ(dialog.result(), TFormDettagli::kModalCancel);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// Highlighting a folder (by the keyboard, or a single click) chooses it: no
// double click is needed to make it the destination.
TEST_F(ActionWindowTest, TheHighlightedFolderIsTheDestination) {
  const std::string pick = folder / "pick";
  for (const char* name : {"", "/a", "/quarantine"}) ASSERT_EQ(::mkdir((pick + name).c_str(), 0755), 0);
  TFormDettagli dialog(MessageText, {"/"}, Q(pick));
  dialog.show();
  DirectoryListBox& list = *dialog.DirectoryListBox1();
  list.setFocus();
  // The listed folder is highlighted first; the folders inside it follow.
  EXPECT_EQ(dialog.DestinationFolder(), pick + "/");
  // End highlights the last row, which the test expects to be the quarantine subfolder.
  QTest::keyClick(&list, Qt::Key_End);
  EXPECT_EQ(list.folderOf(list.currentRow()), Q(pick + "/quarantine"));
  EXPECT_EQ(dialog.Label1()->text(), Q(pick + "/quarantine"));
  dialog.Button2Click();
  EXPECT_EQ(dialog.result(), TFormDettagli::kModalOk);
  EXPECT_EQ(dialog.DestinationFolder(), pick + "/quarantine/");
  // The list itself stayed where it was.
  EXPECT_EQ(list.Directory(), Q(pick));
}

TEST_F(ActionWindowTest, DriveListAndFolderListFollowEachOther) {
  ASSERT_EQ(::mkdir((folder / "usb").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder / "usb/sub").c_str(), 0755), 0);
  // A folder of the test stands in for a second mounted drive.
  const std::string usb = folder / "usb";
  // Three drives are offered: the root, the usb folder, and a folder that was never created.
  TFormDettagli dialog(MessageText, {"/", usb, folder / "gone"}, "/");
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 0);

  dialog.DriveComboBox1()->setCurrentIndex(1);
  // setCurrentIndex alone does not switch the folder list; activated is emitted as a user's pick
  // would be.
  emit dialog.DriveComboBox1()->activated(1);
  EXPECT_EQ(dialog.DirectoryListBox1()->Directory(), Q(usb));
  EXPECT_EQ(dialog.Label1()->text(), Q(usb));

  dialog.DirectoryListBox1()->setDirectory(Q(usb + "/sub"));
  // A folder inside the usb folder keeps the usb entry selected.
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 1);
  EXPECT_EQ(dialog.Label1()->text(), Q(usb + "/sub"));

  // A drive that cannot be listed leaves the folder where it was.
  dialog.DriveComboBox1()->setCurrentIndex(2);
  emit dialog.DriveComboBox1()->activated(2);
  EXPECT_EQ(dialog.DirectoryListBox1()->Directory(), Q(usb + "/sub"));
  // After the failed pick, the drive list goes back to the usb entry.
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 1);

  dialog.DirectoryListBox1()->setDirectory(Q(folder.Folder()));
  // The scratch folder lies under "/" but not under the usb folder, so the root entry is selected.
  EXPECT_EQ(dialog.DriveComboBox1()->currentIndex(), 0);
}

// There are five rows and the step bar's maximum is 4. Cancelling in the EntryDone of row 2 leaves
// rows 0 to 2 deleted and rows 3 and 4 untouched, and the driver is still held and released
// exactly once.
TEST_F(ActionWindowTest, CancelAfterTheThirdEntryLeavesTheRestUntouched) {
  AddInfectedFiles(5);
  Tfcopia window(Services(), report);
  window.setAction(InfectedFileAction::Delete);
  window.StepBar1()->setMax(4);
  QObject::connect(&window, &Tfcopia::EntryDone, [&window](int index) {
    // The entry already finished stays finished; the cancel only stops the entries after it.
    if (index == 2) window.Button1Click();
  });

  EXPECT_EQ(window.exec(), Tfcopia::kModalCancelled);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const bool acted = i < 3;
    EXPECT_EQ(report.at(i)->Flags, acted ? kInfectedFileFlags | rfDeleted : kInfectedFileFlags);
    EXPECT_EQ(Exists(folder / ("F" + std::to_string(i) + ".EXE")), !acted);
  }
  // Once cancelled, the cancel button is disabled.
  EXPECT_FALSE(window.Button1()->isEnabled());
  EXPECT_EQ(window.StepBar1()->progress(), 2);
  EXPECT_EQ(scanner.Codes(), kHoldThenRelease);
}

TEST_F(ActionWindowTest, RunsToTheEndShowingPathAndStepAndIgnoresEscape) {
  AddInfectedFiles(2);
  // A blank row follows the two files, with the step bar's maximum set to 2.
  report.AddReportEntry("", "", 0);
  Tfcopia window(Services(), report);
  window.setAction(InfectedFileAction::ChangeExtension);
  window.StepBar1()->setMax(2);
  // Neither Escape nor closing the window ends a running action.
  QObject::connect(&window, &Tfcopia::EntryDone, [&window](int index) {
    if (index != 0) return;
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
  });

  EXPECT_EQ(window.exec(), Tfcopia::kModalDone);
  EXPECT_EQ(report.at(0)->TextOrEmpty(), folder / "F0.VXE");
  EXPECT_EQ(report.at(1)->TextOrEmpty(), folder / "F1.VXE");
  EXPECT_EQ(window.azionelabel()->text(), "m179");
  // The target label keeps the last path acted on, under its name before the rename.
  EXPECT_EQ(window.Targetlabel()->text(), Q(folder / "F1.EXE"));
  EXPECT_EQ(window.StepBar1()->progress(), 2);
  EXPECT_EQ(scanner.Codes(), kHoldThenRelease);
}

// Even with no rows, the run holds and releases the driver.
TEST_F(ActionWindowTest, AnEmptyReportStillHoldsAndReleasesTheDriver) {
  Tfcopia window(Services(), report);
  window.setAction(InfectedFileAction::Clean);
  EXPECT_EQ(window.exec(), Tfcopia::kModalDone);
  EXPECT_EQ(scanner.Codes(), kHoldThenRelease);
}

TEST(ActionAnimationTest, CounterGoesRoundOneToThirty) {
  ActionAnimation animation;
  EXPECT_EQ(animation.Counter(), 0);
  // Tick returns 1 to 30 in turn and then wraps to 1; the counter starts at 0.
  for (int step = 1; step <= 30; ++step) EXPECT_EQ(animation.Tick(), step);
  EXPECT_EQ(animation.Tick(), 1);
  for (int counter = 1; counter <= 30; ++counter) {
    EXPECT_EQ(ActionAnimation::FramePicture(counter).size(), QSize(64, 64)) << counter;
  }
}

// Each window's timer advances the one counter, so the first window shows frame 1 and the second
// frame 2.
TEST_F(ActionWindowTest, AllActionWindowsStepOneAnimation) {
  Tfcopia first(Services(), report);
  Tfcopia second(Services(), report);
  first.Timer2Timer();
  second.Timer2Timer();
  EXPECT_EQ(animation.Counter(), 2);
  EXPECT_EQ(first.PaintBox1()->frame().toImage(), ActionAnimation::FramePicture(1).toImage());
  EXPECT_EQ(second.PaintBox1()->frame().toImage(), ActionAnimation::FramePicture(2).toImage());
  EXPECT_NE(ActionAnimation::FramePicture(1).toImage(), ActionAnimation::FramePicture(2).toImage());
}

TEST_F(ActionWindowTest, CancellingTheDestinationStartsNothing) {
  AddInfectedFiles(1);
  QString caption;
  // The handler records the dialog's caption and cancels it.
  dialogs.On("FormDettagli", [&caption](QDialog& shown) {
    caption = shown.windowTitle();
    static_cast<TFormDettagli&>(shown).Button1Click();
    return shown.result();
  });
  // After the cancel, no other dialog is shown, the file and its row are untouched, and the driver
  // is never contacted.
  EXPECT_EQ(StartInfectedFileAction(1, "Muove  files infetti", report, Services()), kActionNotStarted);
  EXPECT_EQ(caption, "Muove  files infetti");
  EXPECT_EQ(dialogs.shown, std::vector<QString>{"FormDettagli"});
  EXPECT_EQ(report.at(0)->Flags, kInfectedFileFlags);
  EXPECT_TRUE(Exists(folder / "F0.EXE"));
  EXPECT_TRUE(scanner.Codes().empty());
}

// Action 1 asks for a destination. The handler records the drives offered, picks the quarantine
// folder and confirms. The action window then runs for real through exec.
TEST_F(ActionWindowTest, MoveAsksForTheDestinationThenRuns) {
  AddInfectedFiles(2);
  ASSERT_EQ(::mkdir((folder / "quarantine").c_str(), 0755), 0);
  QStringList drivesOffered;
  dialogs.On("FormDettagli", [&](QDialog& shown) {
    auto& dialog = static_cast<TFormDettagli&>(shown);
    for (int i = 0; i < dialog.DriveComboBox1()->count(); ++i) drivesOffered << dialog.DriveComboBox1()->itemText(i);
    dialog.DirectoryListBox1()->setDirectory(Q(folder / "quarantine"));
    dialog.Button2Click();
    return dialog.result();
  });
  QString actionCaption;
  dialogs.On("fcopia", [&actionCaption](QDialog& window) {
    actionCaption = window.windowTitle();
    return window.exec();
  });
  EXPECT_EQ(StartInfectedFileAction(1, "m177", report, Services()), kActionDone);
  EXPECT_EQ(drivesOffered, QStringList{"/"});
  EXPECT_EQ(actionCaption, "m177");
  for (const char* name : {"F0.EXE", "F1.EXE"}) {
    EXPECT_FALSE(Exists(folder / name));
    EXPECT_EQ(ReadFile(folder / "quarantine/" + name), "virus");
  }
  // Row 1 is marked moved, and both files now sit only in the quarantine folder.
  EXPECT_EQ(report.at(1)->Flags, kInfectedFileFlags | rfMoved);
  EXPECT_EQ(scanner.Codes(), kHoldThenRelease);
}

TEST_F(ActionWindowTest, DeleteAsksForNoDestination) {
  AddInfectedFiles(1);
  // Action 2 shows the delete question and then the action window, with no destination dialog.
  EXPECT_EQ(StartInfectedFileAction(2, "m178", report, Services()), kActionDone);
  EXPECT_EQ(dialogs.shown, (std::vector<QString>{"DeleteQuestion", "fcopia"}));
  EXPECT_EQ(report.at(0)->Flags, kInfectedFileFlags | rfDeleted);

  // Numbers outside the known actions start nothing and show no dialog, so the shown list stays at
  // two.
  EXPECT_EQ(StartInfectedFileAction(5, "?", report, Services()), kActionNotStarted);
  EXPECT_EQ(StartInfectedFileAction(-1, "?", report, Services()), kActionNotStarted);
  EXPECT_EQ(dialogs.shown.size(), 2u);
}

// Asked once, before anything goes, with the number of files the delete
// would take: not the lines of members, of nested names or of files already
// deleted. A cancel deletes nothing.
TEST_F(ActionWindowTest, DeleteAsksOnceWithTheNumberOfFiles) {
  // Four files are added and F3's row is marked deleted. A nested name row and a member row are
  // also added, so only F0 to F2 count toward the question: three files.
  AddInfectedFiles(4);
  report.at(3)->Flags |= rfDeleted;
  report.AddReportEntry(folder / "F0.EXE-->B.COM", "EICAR", kInfectedFileFlags);  // a nested name
  AddScannedFile(report, folder / "F1.EXE", 0x00020001);                         // a member line
  // Cancel is answered first and Ok second. The cancelled pass shows only the question and keeps
  // the files; the agreed pass also opens the action window and deletes them.
  for (const int answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
    SCOPED_TRACE(answer);
    dialogs.shown.clear();
    QString question;
    dialogs.On("DeleteQuestion", [&question, answer](QDialog& box) {
      question = static_cast<QMessageBox&>(box).text();
      return answer;
    });
    const bool agreed = answer == QMessageBox::Ok;
    EXPECT_EQ(StartInfectedFileAction(2, "m178", report, Services()), agreed ? kActionDone : kActionNotStarted);
    EXPECT_EQ(question, "Delete 3 files?");
    EXPECT_EQ(dialogs.shown.front(), "DeleteQuestion");
    EXPECT_EQ(dialogs.shown.size(), agreed ? 2u : 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Exists(folder / ("F" + std::to_string(i) + ".EXE")), !agreed);
  }
  // Codes drains the connections of both passes, so a single pair shows that the cancelled pass
  // never reached the driver.
  EXPECT_EQ(scanner.Codes(), kHoldThenRelease);
}

}  // namespace
}  // namespace kv::test
