#pragma once
// What the installation shows on the installer's window and asks of it. The
// window implements it; tests put a recording one in its place. All texts are
// UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class InstallerView {
 public:
  virtual ~InstallerView() = default;

  virtual void SetStatus(const std::string& text) = 0;        // the `status` label
  virtual void SetProgressMax(std::int64_t max) = 0;          // StepBar1's Max
  virtual void SetProgress(std::int64_t copied) = 0;          // StepBar1's progress
  virtual void SetInstallEnabled(bool enabled) = 0;           // Button1
  virtual void ShowFreeSpace(std::uint64_t bytes) = 0;        // the `freespace` label
  virtual void ShowInformationPage() = 0;                     // Notebook1 page "bitmap"
  virtual void ShowScript(const std::vector<std::string>& lines) = 0;  // ListBox2
  virtual void AddWrittenFile(const std::string& path) = 0;   // ListBox1
  // A modal box with the caption "Setup error" and the error icon.
  virtual void ShowError(const std::string& text) = 0;
  // A modal information box with the caption "Change diskette".
  virtual void ShowChangeDiskette(const std::string& text) = 0;
  // Lets the window handle its pending events (repaint, Button2).
  virtual void ProcessEvents() = 0;
  // Closes the window, which ends the installer.
  virtual void Close() = 0;
};

}  // namespace kv
