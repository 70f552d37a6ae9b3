// window_scan_bench: a scan of a folder started from the real main window, as
// a user starts one (the Start button with the folder as the only resource
// entry), timed from the click to the end of the run. The window is made as
// the program makes it, in a scratch home and program folder of its own (the
// built program folder's data files copied), with every dialog answered at
// once (the question after findings: Cancel). Each run also counts the paint
// events the window's widgets received, which says the window kept
// repainting; a last run presses Stop after STOP_AFTER milliseconds (by
// default half the fastest timed run) and times Stop to the end of the run.
//
//   window_scan_bench FOLDER [RUNS]
// prints one line per run, "scan SECONDS cpu SECONDS paints N" (the CPU
// seconds of this process during the scan), then "stop MILLISECONDS".
// QT_QPA_PLATFORM=offscreen runs it without a display; under Xvfb it draws
// for real.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "resources/pictures/pictures.h"
#include "session/settings/list_file.h"
#include "session/settings/settings.h"
#include "ui/interaction/user_interaction.h"
#include "ui/mainwindow/main_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramFiles[] = {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam",
                                         "virus.lst",  "langua.ge", "St2.bmp",   "40.bmp"};

// No dialog waits: message boxes get Cancel, other dialogs are rejected.
class NoDialogs : public kv::UserInteraction {
 public:
  int RunModal(QDialog& dialog) override {
    if (qobject_cast<QMessageBox*>(&dialog) != nullptr) return QMessageBox::Cancel;
    return QDialog::Rejected;
  }
  bool OpenWithDesktop(const QString&) override { return false; }
};

// Counts the paint events of every widget.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  long paints = 0;
};

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The scratch home: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into it,
// so the window reads and writes none of the user's files.
fs::path MakeScratch() {
  std::string pattern = (fs::temp_directory_path() / "window-scan-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const fs::path scratch = pattern;
  for (const char* sub : {"home", "config/karvelon", "run", "program", "tmp"}) fs::create_directories(scratch / sub);
  fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (scratch / "run").c_str(), 1);
  for (const char* name : kProgramFiles) fs::copy_file(fs::path(KV_PROGRAM_DIR) / name, scratch / "program" / name);
  return scratch;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_scan_bench FOLDER [RUNS]\n");
    return 2;
  }
  std::string corpus = fs::absolute(argv[1]).lexically_normal().string();
  if (!corpus.ends_with('/')) corpus += '/';
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const fs::path scratch = MakeScratch();

  int status = 0;
  {
    QApplication application(argc, argv);
    kv::InitPictures();
    NoDialogs dialogs;
    kv::MainWindowSetup setup;
    setup.Where = {(scratch / "program/").string(), (scratch / "config/karvelon/KARVELON.INI").string()};
    setup.TempFolder = (scratch / "tmp/").string();
    setup.Interaction = &dialogs;
    setup.Driver.Link = kv::DriverLink((scratch / "run/no-resident-scanner").string());
    if (!kv::WriteListFile(setup.Where.ProgramFolder + kv::kResourceListFile, {corpus}).Ok()) {
      std::fprintf(stderr, "window_scan_bench: cannot write the resource list\n");
      return 1;
    }
    kv::TMain window(setup);
    window.show();
    QCoreApplication::processEvents();
    auto* start = window.findChild<QPushButton*>(QStringLiteral("SpeedButton1"));
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("SpeedButton2"));
    if (start == nullptr || stop == nullptr) {
      std::fprintf(stderr, "window_scan_bench: no Start or Stop button\n");
      return 1;
    }
    PaintCounter counter;
    application.installEventFilter(&counter);

    double fastest = 1e9;
    for (int run = 0; run < runs; ++run) {
      counter.paints = 0;
      const double wall = Seconds(CLOCK_MONOTONIC);
      const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
      start->click();
      const double seconds = Seconds(CLOCK_MONOTONIC) - wall;
      fastest = std::min(fastest, seconds);
      std::printf("scan %.3f cpu %.3f paints %ld\n", seconds, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu,
                  counter.paints);
      std::fflush(stdout);
    }

    const char* stopAfterText = std::getenv("STOP_AFTER");
    const int stopAfter = stopAfterText ? std::atoi(stopAfterText) : static_cast<int>(fastest * 500);

    double stoppedAt = 0;
    QTimer::singleShot(stopAfter, [&] {
      stoppedAt = Seconds(CLOCK_MONOTONIC);
      stop->click();
    });
    start->click();
    const double ended = Seconds(CLOCK_MONOTONIC);
    if (stoppedAt > 0) {
      std::printf("stop %.1f\n", (ended - stoppedAt) * 1000);
    } else {
      std::printf("stop n/a (the scan ended before Stop)\n");
      status = 3;
    }
  }
  fs::remove_all(scratch);
  return status;
}
