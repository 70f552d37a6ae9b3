#include "update/upgrade/upgrade_run.h"

#include <vector>

#include "platform/files/file_reads.h"
#include "formats/zip/zip_reader.h"
#include "update/upgrade/staged_unpack.h"
#include "update/upgrade/upgrade_texts.h"

namespace kv {

namespace text = upgrade_text;

namespace {

// Lines are taken from the FTP client as at most this many characters.
constexpr std::size_t kLineSize = 255;

// Reads at most `limit` bytes of a regular file; nullopt when it cannot be
// opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t limit) {
  const OpenedFile file = OpenForReading(path);
  if (!file.Ok()) return std::nullopt;
  std::vector<std::uint8_t> bytes(limit);
  const TransferCount read = ReadAt(file.File.Get(), 0, bytes);
  if (read.Error) return std::nullopt;
  bytes.resize(read.Count);
  return bytes;
}

// Clears the running mark and puts the controls back however the run ends.
class RunGuard {
 public:
  RunGuard(bool& running, UpdatePage& page) : running_(running), page_(page) { running_ = true; }
  ~RunGuard() {
    page_.SetConnectEnabled(true);
    page_.SetCloseEnabled(false);
    page_.SetConnectionText(text::kDisconnected);
    running_ = false;
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  bool& running_;
  UpdatePage& page_;
};

}  // namespace

Upgrade::~Upgrade() {
  // The session outlives this object: it must not call back into it.
  session_.OnIdle = {};
  session_.OnReplyLine = {};
  session_.OnProgress = {};
}

void Upgrade::SetCallbacks() {
  session_.OnIdle = [this] { return page_.ProcessEvents(); };
  session_.OnReplyLine = [this] {
    std::string line;
    if (session_.FtpLastReplyLine(line, kLineSize)) page_.AddMemoLine(line);
    page_.ProcessEvents();
  };
}

UpgradeOutcome Upgrade::ConnectBTNClick(const UpgradeSetup& setup) {
  if (running_) return {false, "an upgrade is running already"};
  const RunGuard guard(running_, page_);
  UpgradeOutcome outcome;
  folder_ = setup.ProgramFolder;

  page_.SetSizeText("0");
  page_.SetConnectEnabled(false);
  page_.SetCloseEnabled(true);
  page_.ClearMemo();
  page_.SetBarProgress(0);
  SetCallbacks();

  session_.Port = setup.Settings.Port;
  session_.Passive = setup.Settings.Passive;
  if (!session_.FtpConnect(setup.Settings.Server, setup.Settings.User, setup.Settings.Password)) {
    page_.AddMemoLine(text::kConnectionFailure);
    outcome.Reason = "cannot connect to or log in to " + setup.Settings.Server + " port " +
                     std::to_string(setup.Settings.Port);
    return outcome;
  }
  page_.SetConnectionText(text::kConnected);
  page_.ShowMemo();

  session_.FtpCommand("CWD /");
  ShowListing();
  SupportFile support;
  bool ok = FetchSupportFile(outcome) && ReadSupportFile(setup, support, outcome);
  if (ok) ok = FetchArchive(support, outcome);
  if (ok) ok = Unpack(outcome);

  session_.FtpCommand("QUIT");
  session_.FtpDisconnect();
  if (ok) page_.AddMemoLine(text::kUpgradeSuccess);
  outcome.Success = ok;
  return outcome;
}

void Upgrade::ShowListing() {
  if (!session_.FtpOpenData()) return;
  session_.FtpCommand("LIST");
  session_.FtpAcceptData();
  std::string line;
  for (int count = 0; count < kListingLineLimit && session_.FtpReadDataLine(line, kLineSize); ++count) {
    page_.AddMemoLine(line);
  }
  session_.FtpCloseData();
}

bool Upgrade::FetchSupportFile(UpgradeOutcome& outcome) {
  if (!session_.FtpOpenData()) {
    outcome.Reason = "no data connection for the support file";
    return false;
  }
  session_.OnProgress = {};
  session_.FtpCommand("TYPE I");
  supportResult_ = FtpFileResult::NotCreated;
  bool ok = session_.FtpCommand("RETR ztl");
  if (ok) {
    session_.FtpAcceptData();
    supportResult_ = session_.FtpReceiveFile(folder_ + kSupportFileName, kSupportFileSize);
  } else {
    outcome.Reason = "the server did not send the support file ztl";
  }
  session_.FtpCloseData();
  return ok;
}

void Upgrade::StopSupport(const char* why, UpgradeOutcome& outcome) {
  page_.ClearMemo();
  page_.AddMemoLine(text::kSupportNotFound);
  page_.AddMemoLine(text::kUpgradeStopped);
  page_.AddMemoLine(why);
  outcome.Reason = std::string("support file not used: ") + why;
}

bool Upgrade::ReadSupportFile(const UpgradeSetup& setup, SupportFile& support, UpgradeOutcome& outcome) {
  // A file that could not be created is not read either: what lies under that
  // name is not what the server sent.
  const auto bytes = supportResult_ == FtpFileResult::NotCreated
                         ? std::nullopt
                         : ReadFileStart(folder_ + kSupportFileName, kSupportFileSize + 1);
  if (!bytes) {
    StopSupport(text::kSupportCannotOpen, outcome);
    return false;
  }
  if (supportResult_ == FtpFileResult::TooLarge) {
    StopSupport(text::kSupportTooLong, outcome);
    return false;
  }
  switch (kv::ReadSupportFile(*bytes, setup.PublicKey, support)) {
    case SupportFileCheck::TooShort:
      StopSupport(text::kSupportTooShort, outcome);
      return false;
    case SupportFileCheck::TooLong:
      StopSupport(text::kSupportTooLong, outcome);
      return false;
    case SupportFileCheck::BadSignature:
      StopSupport(text::kSupportBadSignature, outcome);
      return false;
    case SupportFileCheck::Valid:
      break;
  }
  if (support.ExpectedSize < 0) {
    StopSupport(text::kSupportBadSize, outcome);
    return false;
  }
  page_.SetBarMax(support.ExpectedSize / 1024);
  page_.SetMemoText(support.Text);
  return true;
}

bool Upgrade::FetchArchive(const SupportFile& support, UpgradeOutcome& outcome) {
  bool received = false;
  FtpFileResult result = FtpFileResult::NotCreated;
  if (session_.FtpOpenData()) {
    session_.OnProgress = [this](std::int32_t total) {
      page_.SetSizeText(std::to_string(total));
      page_.SetBarProgress(total / 1024);
      page_.ProcessEvents();
    };
    page_.SetBarProgress(0);
    session_.FtpCommand("TYPE I");
    if (session_.FtpCommand("RETR upgrade.zip")) {
      session_.FtpAcceptData();
      result = session_.FtpReceiveFile(folder_ + kArchiveName, static_cast<std::uint64_t>(support.ExpectedSize));
      received = true;
    }
    session_.FtpCloseData();
  }

  // The archive is trusted only when it is exactly what the signed support
  // file describes: its size, its byte sum, and its BLAKE2b-512 hash, which is
  // taken from the file on the disk that is about to be unpacked.
  std::string why;
  if (!received) {
    why = "the server did not send upgrade.zip";
  } else if (result == FtpFileResult::NotCreated || result == FtpFileResult::WriteFailed) {
    why = "the archive could not be written to " + folder_ + kArchiveName;
  } else if (result == FtpFileResult::TooLarge) {
    why = "the server sent more than the " + std::to_string(support.ExpectedSize) + " bytes of the archive";
  } else if (session_.ReceivedByteCount() != static_cast<std::uint64_t>(support.ExpectedSize)) {
    why = "the archive came with " + std::to_string(session_.ReceivedByteCount()) + " of its " +
          std::to_string(support.ExpectedSize) + " bytes";
  } else if (session_.ReceivedByteSum() != support.ExpectedSum) {
    why = "the byte sum of the archive differs from the support file";
  } else if (const auto hash = HashFile(folder_ + kArchiveName); !hash || *hash != support.Hash) {
    why = "the archive is not the one the support file was signed for (its hash differs)";
  }
  if (why.empty()) return true;
  page_.ClearMemo();
  page_.AddMemoLine(text::kUpgradeNotFound);
  page_.AddMemoLine(text::kBlankLine);
  outcome.Reason = "archive refused: " + why;
  return false;
}

void Upgrade::MemberFailed(const std::string& name, std::int32_t result, UpgradeOutcome& outcome) {
  page_.ShowErrorBox(text::kPackageError, text::kSetupErrorCaption);
  page_.AddMemoLine("FILE: " + name + "error:" + std::to_string(result));
  outcome.Reason = "member " + name + " could not be unpacked (error " + std::to_string(result) +
                   "); the program folder is unchanged";
}

bool Upgrade::Unpack(UpgradeOutcome& outcome) {
  ZipOutputBudget budget;
  ZipEntry entry;
  entry.Budget = &budget;
  entry.Pump = [this] { page_.ProcessEvents(); };
  const std::optional<UnpackFailure> failed =
      UnpackArchive(folder_ + kArchiveName, folder_, entry,
                    [this](const std::string& name) { page_.AddMemoLine("FILE: " + name + " OK"); });
  if (failed) {
    MemberFailed(failed->Name, failed->Result, outcome);
    if (failed->Result == kStageNotReplaced) {
      outcome.Reason = "member " + failed->Name + " could not replace its file (error " +
                       std::to_string(failed->Result) + ")";
    }
    return false;
  }
  return true;
}

}  // namespace kv
