// The main window's commands: printing, saving and viewing logs, the path
// editor and the resource list's buttons, the Viruslist page, help, and the
// notification area's menu.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTabBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "tests/window/window_test_support.h"
#include "ui/singleinstance/single_instance.h"

namespace kv::test {
namespace {

using CommandsTest = WindowTest;

// Copies the text of every row in order, so a whole list can be compared in one check.
std::vector<std::string> Items(const QListWidget& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i)->text().toStdString());
  return items;
}

// Three kinds of entry: an empty one, an infected file and a summary line in the detail column.
// The tests below check how each kind is printed, saved and shown.
void FillReport(ReportList& report) {
  report.AddReportEntry("", "", 0);
  report.AddReportEntry("/data/games/doom.exe", "Demo.Virus", ReportFlags::rfInfectedFile | 1);
  report.AddReportEntry("Files checked", "42", ReportFlags::rfDetailColumn | ReportFlags::SummaryColumn);
}

TEST_F(CommandsTest, PrintingWritesTheTitleAndTheReportLines) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // The printout is read back as text with pdftotext. Without that tool the test is skipped rather
  // than failed.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the printout";
  TMain& window = Window();
  FillReport(window.Report());
  const std::string pdf = folder / "printout.pdf";
  dialogs.On("PrintDialog1", [&](QDialog& dialog) {
    // The printer is sent to a PDF file, so the output can be read without a real printer.
    QPrinter* printer = static_cast<QPrintDialog&>(dialog).printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    return int(QDialog::Accepted);
  });

  Find<QAction>("Stampa1")->trigger();

  QProcess reader;
  // The -layout option keeps columns apart on the page, so a label and its value stay on one line;
  // "-" sends the text to standard output.
  reader.start(pdftotext, {"-layout", QString::fromStdString(pdf), "-"});
  // Waits up to 30 seconds for the reader to finish.
  ASSERT_TRUE(reader.waitForFinished(30000));
  const QString text = QString::fromUtf8(reader.readAllStandardOutput());
  EXPECT_TRUE(text.startsWith("Karvelon Antivirus")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString("/data/games/doom.exe " + Text(msg::kStatusInfected) +
                                                   " Demo.Virus")))
      << text.toStdString();
  // \s+ accepts any spacing between the summary label and its value.
  EXPECT_TRUE(text.contains(QRegularExpression("Files checked\\s+42"))) << text.toStdString();
}

TEST_F(CommandsTest, APrintDialogCancelledPrintsNothing) {
  TMain& window = Window();
  FillReport(window.Report());
  const std::string pdf = folder / "printout.pdf";
  // The printer still gets an output file, so a file appearing there would show that printing went
  // ahead after Cancel.
  dialogs.On("PrintDialog1", [&](QDialog& dialog) {
    static_cast<QPrintDialog&>(dialog).printer()->setOutputFileName(QString::fromStdString(pdf));
    return int(QDialog::Rejected);
  });
  Find<QAction>("Stampa1")->trigger();
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(CommandsTest, SavingTheReportAsksForTheLogAndWritesItNow) {
  // Active=0 makes the item start unchecked, so the first trigger is the one that switches it on.
  folder.Write("config/karvelon/KARVELON.INI", "[SaveLog]\r\nActive=0\r\n");
  TMain& window = Window();
  FillReport(window.Report());
  auto* salvaReport1 = Find<QAction>("SalvaReport1");
  const std::string log = folder / "chosen.LOG";

  // Cancelled: the check mark goes back.
  salvaReport1->trigger();
  EXPECT_FALSE(salvaReport1->isChecked());
  EXPECT_FALSE(std::filesystem::exists(log));

  dialogs.On("SaveDialog1", ChooseFile(log));
  salvaReport1->trigger();
  EXPECT_TRUE(salvaReport1->isChecked());
  // Each entry becomes a line ending in CRLF. The empty first entry gives the bare CRLF at the
  // start, then come the infected line and the summary line with a single space between their
  // parts.
  EXPECT_EQ(test::ReadFile(log), "\r\n/data/games/doom.exe " + Text(msg::kStatusInfected) +
                                  " Demo.Virus\r\nFiles checked 42\r\n");

  // Switching it off asks nothing.
  const auto asked = dialogs.shown.size();
  salvaReport1->trigger();
  EXPECT_FALSE(salvaReport1->isChecked());
  EXPECT_EQ(dialogs.shown.size(), asked);

  // A log that cannot be written is told, with the file and the reason.
  const std::string lost = folder / "gone/chosen.LOG";
  dialogs.On("SaveDialog1", ChooseFile(lost));
  salvaReport1->trigger();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(), Text(msg::kLogNotWritten) + "\n" + lost + ": No such file or directory");
}

TEST_F(CommandsTest, ALogFileOpensInAViewerAndAnUnreadableOneInTheErrorBox) {
  TMain& window = Window();
  const std::string log = folder.Write("old.LOG", "first line\r\nsecond line\r\n");
  dialogs.On("OpenDialog2", ChooseFile(log));
  Find<QAction>("VisualizzaLogfile1")->trigger();
  // The viewer is a TForm4 child of the window, and exactly one must have opened.
  const QList<TForm4*> viewers = window.findChildren<TForm4*>();
  ASSERT_EQ(viewers.size(), 1);
  EXPECT_TRUE(viewers.front()->LogMode());
  // The file's two lines come through without their CRLF, followed by one more entry that holds a
  // single space.
  EXPECT_EQ(Items(*viewers.front()->ReportBox()), (std::vector<std::string>{"first line", "second line", " "}));

  dialogs.On("OpenDialog2", ChooseFile(folder / "missing.LOG"));
  Find<QAction>("VisualizzaLogfile1")->trigger();
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].toStdString(),
            Text(msg::kFileNotRead) + "\n" + folder / "missing.LOG" + ": No such file or directory");
  // The failed open adds no viewer, so the earlier one is still the only one.
  EXPECT_EQ(window.findChildren<TForm4*>().size(), 1);
}

TEST_F(CommandsTest, TheEnlargedReportMirrorsTheReportAndGivesBackItsMenuItem) {
  TMain& window = Window();
  FillReport(window.Report());
  auto* allarga = Find<QAction>("Allargafinestra1");
  allarga->trigger();
  TForm4* enlarged = window.EnlargedReport();
  ASSERT_NE(enlarged, nullptr);
  // The menu item stays disabled while the enlarged report is open, so the menu cannot open a
  // second one. Closing the report enables the item again.
  EXPECT_FALSE(allarga->isEnabled());
  EXPECT_EQ(enlarged->windowTitle().toStdString(), Text(msg::kEnlargedReportCaption));
  // The enlarged view's timer handler is called directly, so it copies the three report entries
  // now instead of on its own schedule.
  enlarged->Timer1Timer();
  EXPECT_EQ(enlarged->ReportBox()->count(), 3);

  enlarged->close();
  EXPECT_TRUE(allarga->isEnabled());
}

TEST_F(CommandsTest, TheResourceListTakesFoldersAndFilesOnceAndLetsThemGo) {
  const std::string added = folder.MakeFolder("added");
  const std::string file = folder.Write("single.exe", "MZ");
  // An empty resource list means that only the entries added here appear in it.
  WriteResourceList({});
  Window();
  auto* list = Find<TimgLBox>("imgLBox2");
  auto* tree = Find<DirectoryListBox>("DirectoryListBox1");

  tree->setDirectory(QString::fromStdString(added));
  // Each add is clicked twice, and the list keeps one entry for each: the folder from the tree,
  // then the file from the open dialog.
  Find<QToolButton>("SpeedButton3")->click();
  Find<QToolButton>("SpeedButton3")->click();
  dialogs.On("OpenDialog1", ChooseFile(file));
  Find<QToolButton>("SpeedButton5")->click();
  Find<QToolButton>("SpeedButton5")->click();
  EXPECT_EQ(Items(*list), (std::vector<std::string>{added, file}));
  // The stored resource entries must agree with what the list shows.
  EXPECT_EQ(window_->ResourceEntries(), (std::vector<std::string>{added, file}));

  // A name with a line break could not be kept in the list file.
  const std::string broken = folder.Write("two\nlines.exe", "MZ");
  dialogs.On("OpenDialog1", ChooseFile(broken));
  Find<QToolButton>("SpeedButton5")->click();
  EXPECT_EQ(list->count(), 2);

  // With both rows selected, one click of the remove button takes them all out.
  list->item(0)->setSelected(true);
  list->item(1)->setSelected(true);
  Find<QToolButton>("SpeedButton4")->click();
  EXPECT_EQ(list->count(), 0);
}

TEST_F(CommandsTest, TheAddFileDialogOpensInTheFolderOfTheTree) {
  const std::string chosen = folder.MakeFolder("chosen");
  Window();
  Find<DirectoryListBox>("DirectoryListBox1")->setDirectory(QString::fromStdString(chosen));
  QString opened;
  dialogs.On("OpenDialog1", [&opened](QDialog& dialog) {
    opened = static_cast<QFileDialog&>(dialog).directory().absolutePath();
    return int(QDialog::Rejected);
  });
  Find<QToolButton>("SpeedButton5")->click();
  // absolutePath has no trailing slash, while MakeFolder returns one, so a "/" is added before
  // comparing.
  EXPECT_EQ(opened.toStdString() + "/", chosen);
}

TEST_F(CommandsTest, ThePathEditorMovesTheFolderTreeAndRemembersThePath) {
  // The space and the mixed case check that the path is kept exactly as it was typed.
  const std::string target = folder.MakeFolder("Mixed Case");
  TMain& window = Window();
  QString offered = "unset";
  dialogs.On("Form3", [&](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("Edit1");
    offered = edit->text();
    edit->setText(QString::fromStdString(target));
    // The dialog's own result is returned, so whatever Enter did decides the answer.
    QTest::keyClick(edit, Qt::Key_Return);  // Enter in the field is OK
    return dialog.result();
  });
  Find<QToolButton>("SpeedButton14")->click();
  // The first edit offers an empty field.
  EXPECT_EQ(offered, "");
  EXPECT_EQ(window.LastEditedPath().toStdString(), target);
  // Directory() and Label20 both give the path without its trailing slash.
  EXPECT_EQ(Find<DirectoryListBox>("DirectoryListBox1")->Directory().toStdString() + "/", target);
  EXPECT_EQ(Find<QLabel>("Label20")->text().toStdString() + "/", target);

  // The next edit starts from the last path; cancel changes nothing.
  dialogs.On("Form3", [&](QDialog& dialog) {
    offered = dialog.findChild<QLineEdit*>("Edit1")->text();
    dialog.findChild<QLineEdit*>("Edit1")->setText("/elsewhere");
    // Escape rejects the dialog, so the typed /elsewhere must not be kept.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    return dialog.result();
  });
  Find<QToolButton>("SpeedButton14")->click();
  EXPECT_EQ(offered.toStdString(), target);
  EXPECT_EQ(window.LastEditedPath().toStdString(), target);
}

TEST_F(CommandsTest, TheViruslistPageListsTheKnownVirusesOrSaysTheListIsMissing) {
  Window();
  auto* tabs = Find<QTabBar>("TabSet1");
  auto* names = Find<QListWidget>("virusListBox");
  // Tab index 3 fills the list; going back to tab 0 empties it again.
  tabs->setCurrentIndex(3);
  EXPECT_FALSE(names->findItems("EICAR test file", Qt::MatchExactly).isEmpty());
  tabs->setCurrentIndex(0);
  EXPECT_EQ(names->count(), 0);

  // With virus.lst removed from the program folder, the page shows a single line holding the
  // missing-list message.
  std::filesystem::remove(ProgramFolder() + "virus.lst");
  tabs->setCurrentIndex(3);
  EXPECT_EQ(Items(*names), std::vector<std::string>{Text(msg::kVirusListMissing)});
}

TEST_F(CommandsTest, MenuCommandsAndTheResourceListSelectTheirPages) {
  Window();
  auto* tabs = Find<QTabBar>("TabSet1");
  // MostraReport1 selects tab 1 together with the Notebook page named Report; Mostrapannello1
  // selects tab 2.
  Find<QAction>("MostraReport1")->trigger();
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(Find<QStackedWidget>("Notebook1")->currentWidget()->objectName(), "Report");
  Find<QAction>("Mostrapannello1")->trigger();
  EXPECT_EQ(tabs->currentIndex(), 2);
}

// Entering the resource list shows the Drives page, but only when the focus
// moves there from another control of the window: focus handed back by the
// window system (the window activated again, a box or a menu closed) leaves
// the page the user is reading, the report after a scan above all.
TEST_F(CommandsTest, OnlyAFocusMoveFromAnotherControlEntersTheResourceList) {
  TMain& window = Window();
  auto* tabs = Find<QTabBar>("TabSet1");
  auto* imgLBox2 = Find<TimgLBox>("imgLBox2");
  auto* speedButton1 = Find<QWidget>("SpeedButton1");
  // processEvents delivers the activation and focus events before the next step runs.
  auto activate = [](QWidget& widget) {
    widget.activateWindow();
    QCoreApplication::processEvents();
  };
  activate(window);
  imgLBox2->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), imgLBox2);

  // handBack takes the focus away from the list and brings it back by one route. page is the tab
  // index expected afterwards: 1 when the report stays, 0 when Drives is shown.
  struct Case {
    const char* name;
    std::function<void()> handBack;
    int page;
  };
  const Case cases[] = {
      {"the window activated again",
       [&] {
         // Another top-level window takes the activation, so the focus comes back to the list
         // through the window being activated again, not from a control.
         QWidget other;
         other.show();
         activate(other);
         other.hide();
         activate(window);
       },
       1},
      {"a modal box closed",
       [&] {
         QMessageBox box(QMessageBox::Question, "Karvelon", "?", QMessageBox::Ok, &window);
         box.show();
         activate(box);
         // Moving focus to the box's button makes the focus truly leave the window before the box
         // is hidden.
         box.button(QMessageBox::Ok)->setFocus(Qt::OtherFocusReason);
         box.hide();
         activate(window);
       },
       1},
      {"a popup menu closed",
       [&] {
         QMenu menu(&window);
         menu.addAction("item");
         // The popup takes the focus while it is open; closing it hands the focus back as a popup
         // ending.
         menu.popup(window.mapToGlobal(QPoint(10, 10)));
         QCoreApplication::processEvents();
         menu.close();
       },
       1},
      {"a click from another control",
       [&] {
         // Focus is put on the start button first, so the click moves focus from another control
         // and must show the Drives page.
         speedButton1->setFocus(Qt::MouseFocusReason);
         QTest::mouseClick(imgLBox2->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
       },
       0},
      {"the tab key from another control",
       [&] {
         speedButton1->setFocus(Qt::MouseFocusReason);
         imgLBox2->setFocus(Qt::TabFocusReason);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the Report page, so a change to 0 can only come from that case.
    Find<QAction>("MostraReport1")->trigger();
    ASSERT_EQ(tabs->currentIndex(), 1);
    c.handBack();
    QCoreApplication::processEvents();
    // Each case ends with the focus back on the list, so the cases differ only in how the focus
    // arrived.
    EXPECT_EQ(QApplication::focusWidget(), imgLBox2);
    EXPECT_EQ(tabs->currentIndex(), c.page);
  }
}

TEST_F(CommandsTest, ALaterStartOfTheProgramBringsTheHiddenWindowBack) {
  TMain& window = Window();
  Find<QAction>("NascondiPannello1")->trigger();
  ASSERT_FALSE(window.isVisible());
  // mkdtemp overwrites the XXXXXX in the buffer, which is why it must be a writable array and not
  // a string literal.
  char pattern[] = "/tmp/kvsi-XXXXXX";
  const std::string sockets = ::mkdtemp(pattern);
  const QString socket = QString::fromStdString(sockets + "/karvelon-window");
  SingleInstance instance(socket);
  // This claim must make the test the first instance, so the later process finds it listening on
  // the socket.
  ASSERT_EQ(instance.Claim({}), SingleInstance::Role::First);
  // The window's AnotherStart slot is the only route by which the later start can reach the hidden
  // window here.
  QObject::connect(&instance, &SingleInstance::AnotherStart, &window, &TMain::AnotherStart);

  // The later start is a process of its own, as a second "karvelon" is.
  QProcess later;
  // The later process is given the socket name and a folder argument.
  later.start(QStringLiteral(KV_PROBE), {socket, "/home/u/"});
  QDeadlineTimer deadline(60000);
  while (!window.isVisible() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(window.isVisible());
  // The loop above may already have seen it end, and waitForFinished() is
  // false for a process that has ended.
  if (later.state() != QProcess::NotRunning) {
    EXPECT_TRUE(later.waitForFinished(60000));
  }
  // The later process must end normally with exit code 0 and print "handed over" once trimmed.
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_EQ(later.readAllStandardOutput().trimmed(), "handed over");
  std::filesystem::remove_all(sockets);
}

TEST_F(CommandsTest, TheNotificationMenuHidesAndShowsTheWindow) {
  TMain& window = Window();
  // UpdateTrayMenu is called directly, as the menu does when it opens; the items' enabled states
  // change only through this call.
  window.UpdateTrayMenu();
  EXPECT_TRUE(Find<QAction>("NascondiPannello1")->isEnabled());
  EXPECT_TRUE(Find<QAction>("AvviaScansione2")->isEnabled());

  Find<QAction>("NascondiPannello1")->trigger();
  EXPECT_FALSE(window.isVisible());
  window.UpdateTrayMenu();
  // While the window is hidden, the hide item is disabled.
  EXPECT_FALSE(Find<QAction>("NascondiPannello1")->isEnabled());

  Find<QAction>("MostraKarvelon1")->trigger();
  EXPECT_TRUE(window.isVisible());
  window.UpdateTrayMenu();
  EXPECT_TRUE(Find<QAction>("NascondiPannello1")->isEnabled());

  Find<QAction>("ChiudiKarvelon1")->trigger();
  EXPECT_FALSE(window.isVisible());
  // Closing from the menu hides the window and writes the settings file.
  EXPECT_TRUE(std::filesystem::exists(folder.SettingsFile()));
}

TEST_F(CommandsTest, TheScheduleAndInternetTogglesAgreeWithTheirMenuItems) {
  // Accepting Form2 keeps the schedule toggle from being cancelled when it is switched on.
  dialogs.On("Form2", AcceptSchedule());
  Window();
  const std::pair<const char*, const char*> pairs[] = {{"SpeedButton6", "Attivatimer1"},
                                                       {"SpeedButton7", "ModalitInternet1"}};
  // For each pair, the button switches its menu item on, and then the menu item switches both of
  // them off.
  for (const auto& [button, item] : pairs) {
    Find<QToolButton>(button)->click();
    EXPECT_TRUE(Find<QAction>(item)->isChecked()) << item;
    Find<QAction>(item)->trigger();
    EXPECT_FALSE(Find<QToolButton>(button)->isChecked()) << button;
    EXPECT_FALSE(Find<QAction>(item)->isChecked()) << item;
  }
}

}  // namespace
}  // namespace kv::test
