#pragma once
// The controls of the update page, as the upgrade drives them. The window's
// page implements this over its widgets, kvupdate over standard output, the
// tests over a record of calls. Texts are 8-bit Windows-1252 text as the
// server and the support file give them; a view converts them for display and
// must not take control characters in them for commands.

#include <string>

namespace kv {

class UpdatePage {
 public:
  virtual ~UpdatePage() = default;

  virtual void SetConnectEnabled(bool enabled) = 0;            // ConnectBTN
  virtual void SetCloseEnabled(bool enabled) = 0;              // Closebtn
  virtual void SetConnectionText(const std::string& text) = 0;  // ftpConnection
  virtual void SetSizeText(const std::string& text) = 0;       // ftpsizelabel
  virtual void ShowMemo() = 0;                                 // memo6 and Shape6 become visible
  virtual void ClearMemo() = 0;                                // memo6
  virtual void AddMemoLine(const std::string& line) = 0;       // a new line at the end of memo6
  // The whole text of memo6; lines are separated by CR LF (or LF).
  virtual void SetMemoText(const std::string& text) = 0;
  virtual void SetBarMax(int max) = 0;                         // progressbar1.Max
  virtual void SetBarProgress(int progress) = 0;               // progressbar1.progress
  // A modal message box with the error icon.
  virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
  // Lets the application handle its pending events (the window repaints, Close
  // works); true when it handled any.
  virtual bool ProcessEvents() = 0;
};

}  // namespace kv
