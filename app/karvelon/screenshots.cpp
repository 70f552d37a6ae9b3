// karvelon_screenshots: drives the scanner's window through its pages and a
// scan, and saves what it shows as PNG pictures for the documentation.
//
//   karvelon_screenshots PROGRAM_FOLDER OUTPUT_FOLDER
//   karvelon_screenshots PROGRAM_FOLDER OUTPUT_FOLDER --first-start NAME
//
// PROGRAM_FOLDER is a ready program folder (data files, and a List.cfg naming
// what to scan); the window runs as the program does, except that its dialogs
// are answered here: the splash is grabbed and closed, the question after a
// scan with findings is answered OK, the scheduler dialog with the moment it
// proposes. Each picture is what the X server shows of the window (xwd and
// netpbm), so the program runs under an X server such as Xvfb. The update
// page is taken after an upgrade from the server that section [Update] of
// the settings names (the caller serves a release there); the upgrade
// unpacks into PROGRAM_FOLDER.
// Last, the resource list's entry is scanned again and the question is shown
// for real and answered Cancel: the window as the X server shows it then
// (still the Report page) is captured as report-after-question.
// With --first-start only the window as it first opens is captured, as NAME.
// The window is never closed, so the lists and the settings are left as
// they were.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QAction>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "controls/imagelistbox/timg_lbox.h"

#include "ui/mainwindow/main_window.h"
#include "ui/scheduledialog/scheduler_dialog.h"
#include "resources/pictures/pictures.h"

namespace {

class Grabber {
 public:
  static constexpr int kStepMilliseconds = 30000;

  explicit Grabber(QString folder) : folder_(std::move(folder)) {}

  // What the X server shows of the widget's window, raised above the others:
  // xwd dumps the window by its id and netpbm turns the dump into PNG, each
  // started with an argument vector.
  bool Save(QWidget& widget, const QString& name) {
    QWidget& window = *widget.window();
    window.raise();
    Settle();
    const QString path = QDir(folder_).filePath(name + ".png");
    QProcess dump, toPnm, toPng;
    dump.setStandardOutputProcess(&toPnm);
    toPnm.setStandardOutputProcess(&toPng);
    toPng.setStandardOutputFile(path);
    dump.start(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), QString::number(window.winId())});
    toPnm.start(QStringLiteral("xwdtopnm"), {});
    toPng.start(QStringLiteral("pnmtopng"), {});
    bool saved = true;
    for (QProcess* step : {&dump, &toPnm, &toPng})
      saved = step->waitForFinished(kStepMilliseconds) && step->exitStatus() == QProcess::NormalExit &&
              step->exitCode() == 0 && saved;
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << "\n";
    ok_ = ok_ && saved;
    return saved;
  }

  // The window as the X server shows it, with xwd (x11-apps).
  bool SaveFromServer(QWidget& widget, const QString& name) {
    Settle();
    const QString path = QDir(folder_).filePath(name + ".xwd");
    const int exit = QProcess::execute(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"),
                                                              QString::number(widget.winId()),
                                                              QStringLiteral("-out"), path});
    QTextStream(stdout) << (exit == 0 ? "saved " : "could not save ") << path << "\n";
    ok_ = ok_ && exit == 0;
    return exit == 0;
  }

  bool Ok() const { return ok_; }

  // Lets the window lay itself out and paint.
  static void Settle() {
    for (int round = 0; round < 5; ++round) {
      QCoreApplication::processEvents();
      QThread::msleep(20);
    }
  }

 private:
  QString folder_;
  bool ok_ = true;
};

class ScreenshotDialogs : public kv::UserInteraction {
 public:
  explicit ScreenshotDialogs(Grabber& grabber, bool grabSplash) : grabber_(grabber), grabSplash_(grabSplash) {}

  // From now on the question after a scan is shown, and answered Cancel.
  void ShowQuestion() { showQuestion_ = true; }

  int RunModal(QDialog& dialog) override {
    if (dialog.objectName() == "Form1") {
      if (!grabSplash_) return QDialog::Accepted;
      dialog.show();
      grabber_.Save(dialog, "splash");
      dialog.hide();
      return QDialog::Accepted;
    }
    if (dialog.objectName() == "Question") {
      if (!showQuestion_) return QMessageBox::Ok;
      auto& box = static_cast<QMessageBox&>(dialog);
      QTimer::singleShot(500, &box, [&box] {
        if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) cancel->click();
        else box.reject();
      });
      return box.exec();
    }
    if (dialog.objectName() == "Form2") {
      // The schedule as the dialog proposes it, accepted.
      static_cast<kv::TForm2&>(dialog).Button2Click();
      return dialog.result();
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      QTextStream(stderr) << "message: " << box->text() << "\n";
      return QMessageBox::Ok;
    }
    return QDialog::Rejected;
  }

  bool OpenWithDesktop(const QString&) override { return false; }

 private:
  Grabber& grabber_;
  bool grabSplash_;
  bool showQuestion_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool firstStart = argc == 5 && QString::fromLocal8Bit(argv[3]) == QStringLiteral("--first-start");
  if (argc != 3 && !firstStart) {
    QTextStream(stderr) << "usage: karvelon_screenshots PROGRAM_FOLDER OUTPUT_FOLDER [--first-start NAME]\n";
    return 2;
  }
  kv::InitPictures();
  kv::TMain::SetApplicationTitle();

  Grabber grabber(QString::fromLocal8Bit(argv[2]));
  ScreenshotDialogs dialogs(grabber, !firstStart);
  kv::MainWindowSetup setup = kv::MainWindowSetup::ForThisProgram();
  setup.Where.ProgramFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
  setup.Interaction = &dialogs;

  kv::TMain window(setup);
  window.show();
  if (firstStart) {
    window.Timer1Timer();
    grabber.SaveFromServer(window, QString::fromLocal8Bit(argv[4]));
    return grabber.Ok() ? 0 : 1;
  }
  auto* tabs = window.findChild<QTabBar*>("TabSet1");
  const char* pages[] = {"page-drives", "page-report", "page-internet", "page-viruslist", "page-update"};
  constexpr int kUpdateTab = 4;
  for (int tab = 0; tab < 5; ++tab) {
    tabs->setCurrentIndex(tab);
    if (tab == kUpdateTab) {
      window.findChild<QPushButton*>("ConnectBTN")->click();
      if (!window.findChild<QPlainTextEdit*>("memo6")->toPlainText().endsWith("Upgrade success.")) {
        QTextStream(stderr) << "the upgrade did not succeed\n";
        return 1;
      }
    }
    grabber.Save(window, pages[tab]);
  }

  // The schedule's and internet mode's toggles on, then off again for the scan.
  constexpr int kDrivesTab = 0;
  constexpr int kInternetTab = 2;
  const std::pair<int, const char*> toggles[] = {{kDrivesTab, "SpeedButton6"}, {kInternetTab, "SpeedButton7"}};
  const char* togglesOn[] = {"page-drives-timer-on", "page-internet-mode-on"};
  for (int i = 0; i < 2; ++i) {
    tabs->setCurrentIndex(toggles[i].first);
    auto* toggle = window.findChild<QToolButton*>(toggles[i].second);
    toggle->click();
    if (!toggle->isChecked()) {
      QTextStream(stderr) << toggles[i].second << " did not go down\n";
      return 1;
    }
    grabber.Save(window, togglesOn[i]);
    toggle->click();
  }

  // The clock the report's header quotes, without waiting for the timer.
  window.Timer1Timer();
  window.findChild<QPushButton*>("SpeedButton1")->click();
  grabber.Save(window, "report-after-scan");
  if (kv::TForm4* enlarged = window.EnlargedReport()) {
    enlarged->resize(720, 480);
    enlarged->Timer1Timer();
    grabber.Save(*enlarged, "enlarged-report");
    enlarged->close();
  } else {
    QTextStream(stderr) << "the scan found nothing: no enlarged report\n";
    return 1;
  }

  // The user works in the resource list and scans again; the question after
  // the scan is a real box, and closing it hands the focus back to the list.
  window.activateWindow();
  auto* imgLBox2 = window.findChild<kv::TimgLBox*>("imgLBox2");
  imgLBox2->setCurrentRow(0);
  imgLBox2->setFocus(Qt::MouseFocusReason);
  dialogs.ShowQuestion();
  window.findChild<QAction*>("AvviaScansione1")->trigger();
  window.activateWindow();
  grabber.SaveFromServer(window, "report-after-question");
  if (tabs->currentIndex() != 1) {
    QTextStream(stderr) << "the report page did not stay after the question\n";
    return 1;
  }
  return grabber.Ok() ? 0 : 1;
}
