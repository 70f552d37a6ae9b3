#pragma once
// What the installer's tests share: a recording stand-in for the installer's
// window, snapshots of folders, and setup folders made from a small program
// folder of our own (a stub scanner that records its start, and two data
// files), all in scratch folders.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "setup/install/installation.h"
#include "setup/install/installer_view.h"
#include "tests/support/files/scratch_folder.h"
#include "tools/kvdist/setup_folder.h"

namespace kv::test {

// Every file below `folder` (hidden ones included), by relative path, with
// its permission bits and bytes: equal snapshots mean an untouched folder.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// Records what the installation shows, as lines such as "status: Copia di x",
// "error: ...", "diskette: ...", "written: /path", "information page",
// "enabled: 0", "close". The hooks let a test act at those points.
class RecordingView : public InstallerView {
 public:
  void SetStatus(const std::string& text) override { Record("status: " + text); }
  void SetProgressMax(std::int64_t max) override { progressMax = max; }
  void SetProgress(std::int64_t copied) override { progress = copied; }
  void SetInstallEnabled(bool enabled) override { Record(std::string("enabled: ") + (enabled ? "1" : "0")); }
  void ShowFreeSpace(std::uint64_t bytes) override { freeSpace = bytes; }
  void ShowInformationPage() override { informationPage = true; }
  void ShowScript(const std::vector<std::string>& lines) override { script = lines; }
  void AddWrittenFile(const std::string& path) override { Record("written: " + path); }
  void ShowError(const std::string& text) override;
  void ShowChangeDiskette(const std::string& text) override;
  void ProcessEvents() override;
  void Close() override { Record("close"); }

  std::vector<std::string> Errors() const;
  // The index of the first event that starts with `prefix`, -1 when none.
  int IndexOf(std::string_view prefix) const;

  std::vector<std::string> events;
  std::vector<std::string> script;
  std::int64_t progressMax = 0;
  std::int64_t progress = 0;
  std::uint64_t freeSpace = 0;
  bool informationPage = false;
  int pumps = 0;
  std::function<void()> onPump;
  std::function<void()> onDiskette;

 private:
  void Record(std::string event) { events.push_back(std::move(event)); }
};

// A program folder of our own and everything an installation from it needs.
class SetupFixture {
 public:
  SetupFixture();

  // The stub scanner writes this file into its working folder when started.
  static constexpr const char* kStartMarker = "started.txt";

  // The program folder: "karvelon" (the stub), "langua.ge" (the shipped
  // catalogue) and "data.bin" (not compressible, larger than one window).
  std::string ProgramFile(const std::string& name) const { return program.Folder() + name; }
  std::vector<std::string> ProgramFiles() const;

  // Makes the setup folder with kvdist's code; `edit` may change the plan.
  void MakeSetup(const std::function<void(SetupFolderPlan&)>& edit = {});
  // Replaces the setup folder's PACKAGE.
  void WritePackage(std::string_view text) const;

  // Services over the scratch home: settings, registry, menus; free space a
  // fixed 10 MB unless changed; the real write(2) and start.
  InstallerServices services;
  InstallRequest Request(const std::string& destination) const;

  std::string SettingsFile() const { return services.SettingsFile; }
  std::string RegistryFile() const { return services.RegistryFile; }

  ScratchFolder program;
  ScratchFolder setup;
  ScratchFolder home;
  ScratchFolder target;  // holds the destinations of a test
};

// Waits up to a few seconds for a file to appear (a started program writes it).
bool WaitForFile(const std::string& path);

// desktop-file-validate's verdict on a file: empty when it accepts it.
std::string DesktopFileProblems(const std::string& path);

}  // namespace kv::test
