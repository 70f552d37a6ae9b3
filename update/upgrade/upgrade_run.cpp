/*
 * Drives one upgrade run for the update page. ConnectBTNClick takes the program folder's lock,
 * clears leftovers and reads the installed serial; it then connects over FTP, shows the listing,
 * fetches and checks the signed support file, fetches and checks the archive against it, and
 * unpacks it through UnpackArchive before recording the new serial. Each step writes its own lines
 * to the page, fills UpgradeOutcome.Reason and returns false on failure, so the chain stops at the
 * first one. RunGuard restores the controls and the running mark on every exit, and Downloads
 * removes the temporary files. The archive stays open in archive_ between FetchArchive and Unpack,
 * so the descriptor that was hashed is the one unpacked.
 */
#include "update/upgrade/upgrade_run.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "formats/zip/zip_reader.h"
#include "update/upgrade/member_names.h"
#include "update/upgrade/release_serial.h"
#include "update/upgrade/staged_unpack.h"
#include "update/upgrade/upgrade_lock.h"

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
  // The buffer is sized to the limit and then cut to the count ReadAt reports, so a 100-byte file
  // read with a limit of 4097 yields 100 bytes.
  std::vector<std::uint8_t> bytes(limit);
  const TransferCount read = ReadAt(file.File.Get(), 0, bytes);
  if (read.Error) return std::nullopt;
  bytes.resize(read.Count);
  return bytes;
}

// The folder without its last "/", as a person writes it.
std::string FolderName(const std::string& folder) {
  // "/opt/kv/" gives "/opt/kv"; "/" alone stays "/" because the size test keeps the root from
  // becoming empty.
  return folder.size() > 1 && folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
}

// The words of a member's failure: a ZipExtractResult, a ZipStatus of the
// archive's own walk, or a kStage code.
const UpgradeText& MemberReason(std::int32_t result) {
  // ZipExtractResult, ZipStatus and the kStage codes share one int32 space here, so their numbers
  // must differ for each case label to be unique; any code not listed falls to the writing reason.
  switch (result) {
    case static_cast<std::int32_t>(ZipExtractResult::NoInput):
      return text::kReasonNoData;
    case static_cast<std::int32_t>(ZipExtractResult::BadData):
      return text::kReasonBadData;
    case static_cast<std::int32_t>(ZipExtractResult::NoMemory):
    case static_cast<std::int32_t>(ZipExtractResult::NoBuffer):
      return text::kReasonNoMemory;
    case static_cast<std::int32_t>(ZipExtractResult::Truncated):
      return text::kReasonTruncated;
    case static_cast<std::int32_t>(ZipExtractResult::Limit):
      return text::kReasonTooLarge;
    case kStageRefusedName:
      return text::kReasonOutside;
    case kStageNoTempFile:
      return text::kReasonNoTempFile;
    case kStageNotReplaced:
      return text::kReasonNotReplaced;
    case kStageBadCrc:
      return text::kReasonBadCrc;
    case kStageBadSize:
      return text::kReasonBadSize;
    case static_cast<std::int32_t>(ZipStatus::BadArchive):
    case static_cast<std::int32_t>(ZipStatus::TooSmall):
    case static_cast<std::int32_t>(ZipStatus::CannotOpen):
      return text::kReasonBadArchive;
    default:  // ZipExtractResult::Stopped (the writing hook failed), kStageNotWritten
      return text::kReasonNotWritten;
  }
}

// Clears the running mark and puts the controls back however the run ends.
class RunGuard {
 public:
  RunGuard(bool& running, UpdatePage& page, const UpgradeWords& words)
      : running_(running), page_(page), words_(words) {
    // Set at construction, so a second click while this run lasts is refused by ConnectBTNClick's
    // check.
    running_ = true;
  }
  // Runs on every return from ConnectBTNClick, the early ones included: Connect comes back, Close
  // goes off, and the connection text shows disconnected.
  ~RunGuard() {
    page_.SetConnectEnabled(true);
    page_.SetCloseEnabled(false);
    page_.SetConnectionText(words_(text::kDisconnected));
    running_ = false;
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  bool& running_;
  UpdatePage& page_;
  const UpgradeWords& words_;
};

}  // namespace

// The temporary files the server's files are downloaded into, removed when
// the run ends, whatever the outcome: nothing of a refused release stays in
// the program folder.
class Upgrade::Downloads {
 public:
  explicit Downloads(std::string folder) : folder_(std::move(folder)) {}
  ~Downloads() {
    // Unlink results are ignored, since a file already gone is no failure at the end of a run.
    for (const std::string& path : paths_) static_cast<void>(sys::Unlink(path));
  }
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // A fresh empty file for the server's file `what`; empty when none could be
  // made.
  std::string Make(const std::string& what) {
    // The name carries kUpgradeTemporaryPrefix, so RemoveUpgradeLeftovers takes it away after a
    // killed run; the path returned is `pattern` as MakeTemporary leaves it.
    std::string pattern = folder_ + kUpgradeTemporaryPrefix + what + "-XXXXXX";
    Descriptor file(sys::MakeTemporary(pattern));
    // The descriptor is closed when Make returns; only the name is kept, and Retrieve later writes
    // into the file by that path.
    if (!file.IsOpen()) return {};
    // Only files actually created are recorded, so the destructor never unlinks a name it did not
    // make.
    paths_.push_back(pattern);
    return pattern;
  }

  std::string support;
  std::string archive;

 private:
  std::string folder_;
  std::vector<std::string> paths_;
};

Upgrade::~Upgrade() {
  // The session outlives this object: it must not call back into it.
  session_.OnIdle = {};
  session_.OnReplyLine = {};
  // OnProgress is cleared too, although SetCallbacks does not set it, because FetchArchive
  // installs one.
  session_.OnProgress = {};
}

void Upgrade::SetCallbacks() {
  // Lets the page handle events while the session waits, so the window repaints and Close works
  // during a transfer.
  session_.OnIdle = [this] { return page_.ProcessEvents(); };
  session_.OnReplyLine = [this] {
    std::string line;
    // Each reply line is copied out at most kLineSize characters long; events are pumped even when
    // no line could be taken.
    if (session_.FtpLastReplyLine(line, kLineSize)) page_.AddMemoLine(line);
    page_.ProcessEvents();
  };
}

UpgradeOutcome Upgrade::ConnectBTNClick(const UpgradeSetup& setup) {
  // Checked before RunGuard exists, so a refused click leaves the running run's controls and mark
  // untouched.
  if (running_) return {false, "an upgrade is running already"};
  // Set before the guard, whose destructor uses words_ for the disconnected text.
  words_ = UpgradeWords(setup.Texts);
  // Declared before the lock and Downloads, so it is destroyed after them: the temporary files are
  // removed and the lock let go before Connect is enabled again.
  const RunGuard guard(running_, page_, words_);
  UpgradeOutcome outcome;
  folder_ = setup.ProgramFolder;

  page_.SetSizeText("0");
  page_.SetConnectEnabled(false);
  page_.SetCloseEnabled(true);
  page_.ClearMemo();
  page_.SetBarProgress(0);

  const UpgradeLock lock(folder_);
  switch (lock.Result()) {
    case UpgradeLock::State::Held:
      break;
    case UpgradeLock::State::Busy:
      Stopped(words_(text::kAnotherRun), "another upgrade of " + FolderName(folder_) + " is running", outcome);
      return outcome;
    case UpgradeLock::State::NotWritable:
      Stopped(words_(text::kFolderNotWritable, {FolderName(folder_)}),
              "the program folder " + FolderName(folder_) + " cannot be written: run kvupdate as root", outcome);
      return outcome;
    case UpgradeLock::State::Failed:
      Stopped(words_(text::kFolderNotLocked, {FolderName(folder_)}),
              "the program folder " + FolderName(folder_) + " cannot be locked: " + std::strerror(lock.Error()),
              outcome);
      return outcome;
  }
  // Called only once the lock is Held, since another run's live temporary files carry the same
  // prefix.
  RemoveUpgradeLeftovers(folder_);
  const std::optional<std::uint64_t> installed = ReadInstalledSerial(folder_);
  // Without the installed serial, "newer" cannot be judged, so the run stops before any network
  // work.
  if (!installed) {
    const std::string file = folder_ + kReleaseSerialFile;
    Stopped(words_(text::kSerialUnreadable, {file}), "the installed release serial in " + file + " cannot be read",
            outcome);
    return outcome;
  }
  installedSerial_ = *installed;

  SetCallbacks();
  session_.Port = setup.Settings.Port;
  session_.Passive = setup.Settings.Passive;
  session_.Timeout = std::chrono::seconds(setup.Settings.TimeoutSeconds);
  // Used only on failure paths: on a session timeout it adds a memo line and puts the timeout
  // first in the reason, such as "the server did not answer for 60 seconds; cannot connect ...".
  // Reason must already be set when it is called.
  const auto timedOut = [&] {
    if (!session_.TimedOut()) return;
    const std::string seconds = std::to_string(setup.Settings.TimeoutSeconds);
    page_.AddMemoLine(words_(text::kTimedOut, {seconds}));
    outcome.Reason = "the server did not answer for " + seconds + " seconds; " + outcome.Reason;
  };
  if (!session_.FtpConnect(setup.Settings.Server, setup.Settings.User, setup.Settings.Password)) {
    page_.AddMemoLine(words_(text::kConnectionFailure));
    outcome.Reason = "cannot connect to or log in to " + setup.Settings.Server + " port " +
                     std::to_string(setup.Settings.Port);
    timedOut();
    return outcome;
  }
  page_.SetConnectionText(words_(text::kConnected));
  page_.ShowMemo();

  session_.FtpCommand("CWD /");
  ShowListing();
  // Declared after the lock, so its destructor unlinks the downloads while the lock is still held.
  Downloads downloads(folder_);
  SupportFile support;
  // Each step runs only when every step before it returned true, and the first false leaves its
  // reason in outcome.
  bool ok = FetchSupportFile(downloads, outcome) && ReadSupportFile(setup, downloads, support, outcome);
  if (ok) ok = FetchArchive(support, downloads, outcome);
  if (ok) ok = Unpack(support, std::move(archive_), outcome);
  // Leaves archive_ empty whatever happened, closing the archive before Downloads removes its
  // file.
  archive_ = OpenedFile();

  // Sent on success and on failure alike once connected; a failed connect has already returned.
  session_.FtpCommand("QUIT");
  session_.FtpDisconnect();
  if (ok) page_.AddMemoLine(words_(text::kUpgradeSuccess));
  if (!ok) timedOut();
  outcome.Success = ok;
  return outcome;
}

// Writes the cause, then the stopped line, then the reason; the caller still returns the outcome
// itself.
void Upgrade::Stopped(const std::string& line, const std::string& reason, UpgradeOutcome& outcome) {
  page_.AddMemoLine(line);
  page_.AddMemoLine(words_(text::kUpgradeStopped));
  outcome.Reason = reason;
}

void Upgrade::ShowListing() {
  // Without a data connection the listing is skipped; it is shown for information only and never
  // stops the run.
  if (!session_.FtpOpenData()) return;
  session_.FtpCommand("LIST");
  session_.FtpAcceptData();
  std::string line;
  // kLineSize per line and kListingLineLimit lines together bound what a server can put into the
  // memo.
  for (int count = 0; count < kListingLineLimit && session_.FtpReadDataLine(line, kLineSize); ++count) {
    page_.AddMemoLine(line);
  }
  session_.FtpCloseData();
}

bool Upgrade::FetchSupportFile(Downloads& downloads, UpgradeOutcome& outcome) {
  // No progress hook for the support file; the bar is set up only after that file gives the
  // archive's size.
  session_.OnProgress = {};
  downloads.support = downloads.Make("ztl");
  // Without a file to write into, the download is not even asked for: the
  // reading below then stops the run.
  supportResult_ = downloads.support.empty()
                       ? FtpFileResult::NotCreated
                       : session_.Retrieve(kSupportFileName, downloads.support, kSupportFileSize);
  // Only a refusal stops here; other results go on to ReadSupportFile, which refuses them as a
  // file that cannot be opened.
  if (supportResult_ == FtpFileResult::Refused) {
    outcome.Reason = "the server did not send the support file ztl";
    return false;
  }
  return true;
}

void Upgrade::StopSupport(const UpgradeText& why, UpgradeOutcome& outcome) {
  page_.ClearMemo();
  page_.AddMemoLine(words_(text::kSupportNotFound));
  page_.AddMemoLine(words_(text::kUpgradeStopped));
  page_.AddMemoLine(words_(why));
  outcome.Reason = std::string("support file not used: ") + why.English;
}

bool Upgrade::ReadSupportFile(const UpgradeSetup& setup, const Downloads& downloads, SupportFile& support,
                              UpgradeOutcome& outcome) {
  // A file that could not be created is not read either, and neither is one
  // whose transfer broke off: what lies there is not what the server sent.
  const bool whole = supportResult_ == FtpFileResult::Received || supportResult_ == FtpFileResult::TooLarge;
  // Reading one byte more than kSupportFileSize lets an over-long file be seen as too long instead
  // of being cut to a size that looks valid.
  const auto bytes = whole ? ReadFileStart(downloads.support, kSupportFileSize + 1) : std::nullopt;
  if (!bytes) {
    StopSupport(text::kSupportCannotOpen, outcome);
    return false;
  }
  // A transfer that went over the limit is refused as too long once the file could be read back.
  if (supportResult_ == FtpFileResult::TooLarge) {
    StopSupport(text::kSupportTooLong, outcome);
    return false;
  }
  // The kv:: prefix is needed because this member function's own name would otherwise hide the
  // free function.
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
  // Checked after the signature: a negative size would wrap when cast to uint64 for Retrieve and
  // for the comparisons in FetchArchive.
  if (support.ExpectedSize < 0) {
    StopSupport(text::kSupportBadSize, outcome);
    return false;
  }
  // Signed, but perhaps an old release served again: it would put old
  // files (and an old database) back.
  if (support.Serial <= installedSerial_) {
    page_.ClearMemo();
    Stopped(words_(text::kNotNewer, {std::to_string(support.Serial), std::to_string(installedSerial_)}),
            "release " + std::to_string(support.Serial) + " is not newer than release " +
                std::to_string(installedSerial_) + ", installed in " + FolderName(folder_),
            outcome);
    return false;
  }
  // The bar counts KiB, as OnProgress does with total / 1024: an archive of 2,500,000 bytes gives
  // a maximum of 2441.
  page_.SetBarMax(support.ExpectedSize / 1024);
  page_.SetMemoText(support.Text);
  return true;
}

bool Upgrade::FetchArchive(const SupportFile& support, Downloads& downloads, UpgradeOutcome& outcome) {
  // Both the size label and the bar show whole KiB, so 5000 bytes received shows as 4.
  session_.OnProgress = [this](std::int32_t total) {
    page_.SetSizeText(std::to_string(total / 1024));
    page_.SetBarProgress(total / 1024);
    page_.ProcessEvents();
  };
  page_.SetBarProgress(0);
  downloads.archive = downloads.Make("zip");
  const FtpFileResult result =
      downloads.archive.empty()
          ? FtpFileResult::NotCreated
          : session_.Retrieve(kArchiveName, downloads.archive, static_cast<std::uint64_t>(support.ExpectedSize));
  // Cleared right after the transfer, so no later callback touches the bar.
  session_.OnProgress = {};

  // The archive is trusted only when it is exactly what the signed support
  // file describes: its size, its byte sum, and its BLAKE2b-512 hash, which is
  // taken through the descriptor that the unpacking then reads.
  std::string why;
  // The checks run from cheapest to dearest: the transfer's result, the byte count, the sum kept
  // during the transfer, and only then a hash over the whole file.
  if (result == FtpFileResult::Refused) {
    why = "the server did not send upgrade.zip";
  } else if (result == FtpFileResult::NotCreated || result == FtpFileResult::WriteFailed) {
    why = "the archive could not be written to the program folder " + FolderName(folder_);
  } else if (result == FtpFileResult::TooLarge) {
    why = "the server sent more than the " + std::to_string(support.ExpectedSize) + " bytes of the archive";
  } else if (result == FtpFileResult::Cut) {
    why = "the transfer of the archive broke off after " + std::to_string(session_.ReceivedByteCount()) + " of its " +
          std::to_string(support.ExpectedSize) + " bytes";
  } else if (session_.ReceivedByteCount() != static_cast<std::uint64_t>(support.ExpectedSize)) {
    why = "the archive came with " + std::to_string(session_.ReceivedByteCount()) + " of its " +
          std::to_string(support.ExpectedSize) + " bytes";
  } else if (session_.ReceivedByteSum() != support.ExpectedSum) {
    why = "the byte sum of the archive differs from the support file";
  } else {
    // Kept in archive_ so that Unpack reads the very descriptor whose content was hashed, not the
    // file opened again by name.
    archive_ = OpenForReading(downloads.archive);
    const auto hash = archive_.Ok() ? HashOpenFile(archive_.File.Get()) : std::nullopt;
    // Size is compared again on the opened file, since the received count says nothing of what
    // lies on the disk now.
    if (!hash || archive_.Size != static_cast<std::uint64_t>(support.ExpectedSize) || *hash != support.Hash) {
      why = "the archive is not the one the support file was signed for (its hash differs)";
    }
  }
  if (why.empty()) return true;
  // On any refusal the archive is closed, so Downloads can remove its file at the end.
  archive_ = OpenedFile();
  page_.ClearMemo();
  page_.AddMemoLine(words_(text::kUpgradeNotFound));
  page_.AddMemoLine(text::kBlankLine);
  outcome.Reason = "archive refused: " + why;
  return false;
}

void Upgrade::MemberFailed(const std::string& name, std::int32_t result, UpgradeOutcome& outcome) {
  // The error box comes first; as it is modal, the memo line follows once it is closed.
  page_.ShowErrorBox(words_(text::kPackageError), words_(text::kSetupErrorCaption));
  // The name comes from the archive, so only its escaped form is shown or put into the reason.
  const std::string shown = EscapedMemberName(name);
  page_.AddMemoLine(words_(text::kMemberError, {shown, words_(MemberReason(result))}));
  // The reason states that the folder is unchanged, which rests on UnpackArchive committing
  // nothing unless every member was staged.
  outcome.Reason = "member " + shown + " could not be unpacked (" + MemberReason(result).English +
                   "); the program folder is unchanged";
}

bool Upgrade::Unpack(const SupportFile& support, OpenedFile archive, UpgradeOutcome& outcome) {
  ZipOutputBudget budget;
  ZipEntry entry;
  // entry is reused for every member, so this one budget is shared by all of them.
  entry.Budget = &budget;
  // Lets the page handle events while members are decoded.
  entry.Pump = [this] { page_.ProcessEvents(); };
  const std::optional<UnpackFailure> failed =
      UnpackArchive(std::move(archive), kArchiveName, folder_, entry, [this](const std::string& name) {
        page_.AddMemoLine(words_(text::kMemberOk, {EscapedMemberName(name)}));
      });
  if (failed) {
    MemberFailed(failed->Name, failed->Result, outcome);
    return false;
  }
  // Written only after the commit: when it fails, the new files stay in place with the old serial,
  // so a later run sees the same release as newer and installs it again.
  if (const WriteStatus recorded = RecordInstalledSerial(folder_, support.Serial); !recorded.Ok()) {
    const std::string file = folder_ + kReleaseSerialFile;
    page_.AddMemoLine(words_(text::kSerialNotRecorded, {file}));
    outcome.Reason = "the files are in place, but the release serial could not be recorded: " + recorded.Message();
    return false;
  }
  return true;
}

}  // namespace kv
