/*
 * Builds the fixture the main window's tests share. The constructor copies the listed data files
 * into a program folder inside the test's folder and makes a temporary folder there. Setup gathers
 * these folders, a one-entry mount table, a driver link and notification bus under the test's
 * folder, and any overrides the test has set into a MainWindowSetup. Window then makes and shows
 * TMain from it on the first call only. Text, ReportLines and DuringScan read window_, so a test
 * calls Window before them, and TearDown destroys the window before the base fixture's own
 * teardown.
 */
#include "tests/window/window_test_support.h"

#include <QApplication>

#include <filesystem>

#include "report/log_file.h"
#include "session/settings/list_file.h"
#include "ui/scheduledialog/scheduler_dialog.h"

namespace kv::test {
namespace fs = std::filesystem;

namespace {

// Everything the window reads from its program folder.
constexpr const char* kProgramFiles[] = {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam",
                                         "virus.lst",  "langua.ge", "St2.bmp",   "40.bmp"};

// One mounted file system: no folder a test makes is a drive root.
std::vector<MountPoint> TestMounts() { return {{"/", "/dev/test", "ext4"}}; }

}  // namespace

// Casts the scripted dialog to TForm2, so it may only answer that dialog; the answer is whatever
// result Button2Click leaves on it.
ScriptedInteraction::Answer AcceptSchedule() {
  return [](QDialog& dialog) {
    static_cast<TForm2&>(dialog).Button2Click();
    return dialog.result();
  };
}

std::string EicarText() {
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

WindowTest::WindowTest() {
  fs::create_directories(ProgramFolder());
  // ProgramFolder ends with "/", so plain concatenation puts each file inside it. copy_file fails
  // if a source file is absent.
  for (const char* name : kProgramFiles) fs::copy_file(fs::path(KV_PROGRAM_DIR) / name, ProgramFolder() + name);
  fs::create_directories(folder / "tmp");
}

void WindowTest::WriteResourceList(const std::vector<std::string>& entries) const {
  // A failed ASSERT here returns only from this helper; the calling test keeps running.
  ASSERT_TRUE(WriteListFile(ProgramFolder() + kResourceListFile, entries).Ok());
}

MainWindowSetup WindowTest::Setup(int colourDepth) {
  MainWindowSetup setup;
  setup.Where = {ProgramFolder(), folder.SettingsFile()};
  setup.TempFolder = folder / "tmp/";
  setup.ColourDepth = colourDepth;
  setup.Interaction = &dialogs;
  setup.Driver.Link = DriverLink(folder / "run/no-resident-scanner");
  setup.Driver.ReadMounts = TestMounts;
  // The program folder's file comes before the system folder's, which is the order the window
  // searches them in.
  setup.Driver.ImportedPlaces = [system = SystemImportedFolder()](const std::string& programFolder) {
    return std::vector<std::string>{programFolder + "imported.kvi", system + "imported.kvi"};
  };
  // Each override is applied only when the test set it, so unset members keep MainWindowSetup's
  // own defaults.
  if (clock) setup.Clock = clock;
  if (updateKey) setup.UpdateKey = *updateKey;
  setup.NotificationBus = notificationBus.value_or("unix:path=" + folder / "run/no-notification-bus");
  if (residentSocket) setup.ResidentSocket = *residentSocket;
  return setup;
}

void WindowTest::TearDown() {
  // The window is destroyed first, while everything the base fixture sets up is still in place.
  window_.reset();
  GuiTest::TearDown();
}

// colourDepth only matters on the first call; later calls return the existing window unchanged.
TMain& WindowTest::Window(int colourDepth) {
  if (!window_) {
    // The settings file's folder is made here because the constructor does not make it.
    fs::create_directories(fs::path(folder.SettingsFile()).parent_path());
    window_ = std::make_unique<TMain>(Setup(colourDepth));
    window_->show();
    // Lets the newly shown window handle its pending events before the test drives it.
    QCoreApplication::processEvents();
  }
  return *window_;
}

std::string WindowTest::Text(MessageNumber number) const { return window_->Catalogue().GetDisplayText(number); }

std::vector<std::string> WindowTest::ReportLines() {
  std::vector<std::string> lines;
  const ReportList& report = window_->Report();
  for (std::size_t i = 0; i < report.size(); ++i) lines.push_back(LogLineText(*report.at(i), window_->Words()));
  return lines;
}

// Posts a queued call on the application, so it runs the next time events are handled, which
// during a scan is when the scan yields. If ready fails, the call posts itself again, so the check
// repeats once per round of events. The lambda is mutable so that ready and action can be moved
// into that re-post.
void WindowTest::DuringScan(std::function<bool()> ready, std::function<void()> action) {
  TMain* window = window_.get();
  QMetaObject::invokeMethod(
      qApp,
      [this, window, ready = std::move(ready), action = std::move(action)]() mutable {
        // If no scan is running when the call comes up, it returns without re-posting, and action
        // never runs.
        if (!window->Options().ScanRunning) return;
        if (ready())
          action();
        else
          DuringScan(std::move(ready), std::move(action));
      },
      Qt::QueuedConnection);
}

}  // namespace kv::test
