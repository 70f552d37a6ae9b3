/*
 * Shared helpers for the installer tests: folder snapshots, a view that records each installer
 * call as a text event, a fixture that builds a small program folder and a setup folder in scratch
 * folders, and helpers that wait for a file or run desktop-file-validate. SetupFixture's
 * constructor writes the program folder and fills `services`. MakeSetup then builds the setup
 * folder from ProgramFiles, and Request points an InstallRequest at that folder. A test reads
 * RecordingView's events back through Errors and IndexOf, and it can act mid-installation through
 * the onPump and onDiskette hooks.
 */
#include "tests/setup/setup_test_support.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "platform/process/start_detached.h"

// Declared so that posix_spawn can hand the test process's environment on to the validator.
extern char** environ;

namespace kv::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // Errors go into `error` instead of throwing, so a missing folder yields an empty map.
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    const std::string name = fs::relative(entry.path(), folder).string();
    std::ostringstream mode;
    mode << std::oct << st.st_mode << ":";
    // Each value is the octal mode, a colon, and the bytes for regular files only; a 0644 file
    // holding "old" gives "100644:old".
    files[name] = mode.str() + (S_ISREG(st.st_mode) ? ReadFile(entry.path().string()) : std::string());
  }
  return files;
}

void RecordingView::ShowError(const std::string& text) {
  Record("error: " + text);
}

void RecordingView::ShowChangeDiskette(const std::string& text) {
  Record("diskette: " + text);
  // The event is recorded before the hook runs, so the hook already sees it in `events`.
  if (onDiskette) onDiskette();
}

void RecordingView::ProcessEvents() {
  ++pumps;
  // Each time the installer yields to the window a test can act here, for example to stop a copy
  // halfway.
  if (onPump) onPump();
}

std::vector<std::string> RecordingView::Errors() const {
  std::vector<std::string> errors;
  for (const std::string& event : events)
    if (event.rfind("error: ", 0) == 0) errors.push_back(event.substr(7));
  return errors;
}

int RecordingView::IndexOf(std::string_view prefix) const {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

SetupFixture::SetupFixture() {
  // The stub writes its marker by a relative name, so the marker lands in whatever folder it is
  // started from; mode 0755 lets it be run.
  program.Write("karvelon", "#!/bin/sh\necho started > " + std::string(kStartMarker) + "\n", 0755);
  program.Write("langua.ge", ReadFile(KV_PROGRAM_DIR "/langua.ge"));
  // The fixed seed makes data.bin the same bytes in every run.
  std::mt19937 random(7);
  std::string data(40000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  program.Write("data.bin", data);

  const std::string config = home.MakeFolder(".config/karvelon");
  services.SettingsFile = config + "KARVELON.INI";
  services.RegistryFile = config + "registry.ini";
  // Both lookups are dereferenced without a check, so they must succeed when given only a home
  // folder.
  services.Menus = *MenuLocationsFor(nullptr, nullptr, home.Folder().c_str());
  services.FileManagers = *FileManagerLocationsFor(nullptr, nullptr, home.Folder().c_str());
  services.FreeSpace = [](const std::string&) -> std::uint64_t { return 10'000'000; };
  services.Write = [](int fd, const void* data, std::size_t count) { return ::write(fd, data, count); };
  services.Start = StartDetached;
}

std::vector<std::string> SetupFixture::ProgramFiles() const {
  return {ProgramFile("karvelon"), ProgramFile("langua.ge"), ProgramFile("data.bin")};
}

void SetupFixture::MakeSetup(const std::function<void(SetupFolderPlan&)>& edit) {
  SetupFolderPlan plan;
  plan.Files = ProgramFiles();
  plan.Items = {"karvelon,Karvelon antivirus"};
  plan.Prompt = "Insert DISK2";
  plan.Copies = {ProgramFile("langua.ge")};
  // `edit` runs after the defaults are filled in, so a test changes only the fields it cares
  // about.
  if (edit) edit(plan);
  std::string problem;
  const std::error_code error = MakeSetupFolder(setup.Folder(), plan, problem);
  // A fatal assertion here returns only from MakeSetup; the calling test keeps running after the
  // failure is recorded.
  ASSERT_FALSE(error) << problem << ": " << error.message();
}

void SetupFixture::WritePackage(std::string_view text) const { setup.Write("PACKAGE", text); }

InstallRequest SetupFixture::Request(const std::string& destination) const {
  InstallRequest request;
  request.SetupFolder = setup.Folder();
  request.Destination = destination;
  request.Language = 2;
  request.RegisterDriver = true;
  return request;
}

bool WaitForFile(const std::string& path) {
  // 200 tries at 25 ms gives about five seconds. The file must also be non-empty, because a
  // started program may have created it without writing to it yet.
  for (int i = 0; i < 200; ++i) {
    if (Exists(path) && !ReadFile(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

std::string DesktopFileProblems(const std::string& path) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams of the child go to the pipe's write end, and the child closes the read
  // end.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  const char* program = "/usr/bin/desktop-file-validate";
  std::vector<char*> argv{const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  // This is checked only after the pipe is drained and closed, so both ends are released on every
  // path.
  if (started != 0) return "desktop-file-validate cannot be started (Debian package desktop-file-utils)";
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A non-zero exit with no output still returns a non-empty text, so an empty result always means
  // the file was accepted.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return output.empty() ? "rejected" : output;
  return output;  // hints and warnings count as problems too
}

}  // namespace kv::test
