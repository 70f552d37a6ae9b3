#pragma once
// The update page as text: every line the page's memo receives is printed, as
// UTF-8, one per line; a message box goes to the error output. Bytes from the
// server that would act on a terminal (control characters) are printed as "?".

#include <cstdio>
#include <functional>
#include <string>

#include "update/upgrade/update_page.h"

namespace kv {

class TextUpdatePage : public UpdatePage {
 public:
  // `idle` is called for every ProcessEvents (kvupdate checks its stop signal there).
  TextUpdatePage(std::FILE* out, std::FILE* err, std::function<void()> idle)
      : out_(out), err_(err), idle_(std::move(idle)) {}

  void SetConnectEnabled(bool) override {}
  void SetCloseEnabled(bool) override {}
  void SetConnectionText(const std::string&) override {}
  void SetSizeText(const std::string&) override {}
  void ShowMemo() override {}
  void ClearMemo() override {}
  void AddMemoLine(const std::string& line) override;
  void SetMemoText(const std::string& text) override;
  void SetBarMax(int) override {}
  void SetBarProgress(int) override {}
  void ShowErrorBox(const std::string& text, const std::string& caption) override;
  bool ProcessEvents() override;

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::function<void()> idle_;
};

// The printable UTF-8 form of an 8-bit Windows-1252 line.
std::string PrintableLine(const std::string& line);

}  // namespace kv
