#pragma once
// What the upgrade tests share: a page that records what the upgrade does to
// its controls, signing keys, and releases (archive and support file) made by
// the test ZIP writer.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/zip/writer/zip_writer.h"
#include "update/supportfile/support_file.h"
#include "update/upgrade/update_page.h"

namespace kv::test {

class RecordingPage : public UpdatePage {
 public:
  void SetConnectEnabled(bool enabled) override { connectEnabled = enabled; }
  void SetCloseEnabled(bool enabled) override { closeEnabled = enabled; }
  void SetConnectionText(const std::string& text) override { connection = text; }
  void SetSizeText(const std::string& text) override { sizeText = text; }
  void ShowMemo() override { memoVisible = true; }
  void ClearMemo() override { memo.clear(); }
  void AddMemoLine(const std::string& line) override { memo.push_back(line); }
  void SetMemoText(const std::string& text) override { memo = {text}; }
  void SetBarMax(int max) override { barMax = max; }
  void SetBarProgress(int progress) override { barProgress = progress; }
  void ShowErrorBox(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }
  bool ProcessEvents() override {
    ++eventRounds;
    if (onEvents) onEvents();
    return false;
  }

  bool connectEnabled = true;
  bool closeEnabled = false;
  std::string connection = "Disconnected";
  std::string sizeText = "0";
  bool memoVisible = false;
  std::vector<std::string> memo;
  int barMax = 0;
  int barProgress = 0;
  std::vector<std::pair<std::string, std::string>> boxes;
  int eventRounds = 0;
  std::function<void()> onEvents;
};

struct KeyPair {
  UpdatePublicKey publicKey{};
  UpdateSecretKey secretKey{};
};

// Made once per test program.
const KeyPair& ReleaseKey();
const KeyPair& OtherKey();

struct Release {
  Bytes archive;
  Bytes supportFile;
};

// A release serial larger than every one handed out before in this test
// program, so releases made one after the other install one after the other.
std::uint64_t NextSerial();

// The support file for `archive` with the given text, signed with `key`;
// `sumOffset` is added to the true byte sum.
Bytes SupportFor(const Bytes& archive, const std::string& text, const KeyPair& key, std::uint32_t sumOffset = 0,
                 std::uint64_t serial = NextSerial());

// The release serial a support file carries.
std::uint64_t SupportSerial(const Bytes& supportFile);

// A release of deflated members, signed with the release key.
Release MakeRelease(const std::vector<std::pair<std::string, std::string>>& members,
                    const std::string& text = "New signatures for you.", std::uint64_t serial = NextSerial());

}  // namespace kv::test
