#pragma once
// The upgrade from the update server, as the update page's Connect button
// runs it: log in, show the server's folder, fetch the support file "ztl" and
// check its signature, fetch "upgrade.zip" and check it against the support
// file, then unpack it into the program folder. The page's controls are
// reached through UpdatePage, so the window and kvupdate share every step.
//
// The commands of a complete run, in order: the greeting, USER, PASS, CWD /,
// PORT, LIST, PORT, TYPE I, RETR ztl, PORT, TYPE I, RETR upgrade.zip, QUIT
// (PASV instead of PORT in passive mode).

#include <cstdint>
#include <string>

#include "platform/files/file_reads.h"
#include "update/ftp/ftp_session.h"
#include "update/supportfile/support_file.h"
#include "update/upgrade/update_page.h"
#include "update/upgrade/update_settings.h"
#include "update/upgrade/upgrade_texts.h"

namespace kv {

struct UpgradeSetup {
  UpdateSettings Settings;
  std::string ProgramFolder;  // ends in "/"; receives the downloads for a while, and the members
  UpdatePublicKey PublicKey{};  // the support file must be signed with its secret half
  UpgradeWords::Lookup Texts;   // the catalogue's texts (Windows-1252); empty: English
};

struct UpgradeOutcome {
  bool Success = false;  // "Upgrade success." was shown
  std::string Reason;    // why not, in a few words (for kvupdate's error output)
};

class Upgrade {
 public:
  // The server's files.
  static constexpr const char* kSupportFileName = "ztl";
  static constexpr const char* kArchiveName = "upgrade.zip";
  // At most this many lines of the server's listing are read and shown.
  static constexpr int kListingLineLimit = 1000;

  // The session and the page belong to the caller and outlive the object.
  Upgrade(FtpSession& session, UpdatePage& page) : session_(session), page_(page) {}
  ~Upgrade();
  Upgrade(const Upgrade&) = delete;
  Upgrade& operator=(const Upgrade&) = delete;

  // The whole upgrade. Returns at once, doing nothing, while a run is going on.
  //
  // Before it connects, the run takes the program folder's lock (so no other
  // upgrade runs in it), says so plainly when the folder cannot be written,
  // and removes what a killed run left behind. The server's files are
  // downloaded under temporary names in the program folder and removed again
  // however the run ends. The archive is hashed and unpacked through one open
  // descriptor. Only a release whose serial is above the one recorded in the
  // folder is taken, and its serial is recorded once its files are in place.
  UpgradeOutcome ConnectBTNClick(const UpgradeSetup& setup);
  // Interrupts the current network wait of a run.
  void ClosebtnClick() { session_.FtpCancel(); }

  bool Running() const { return running_; }

 private:
  class Downloads;

  void SetCallbacks();
  void ShowListing();
  bool FetchSupportFile(Downloads& downloads, UpgradeOutcome& outcome);
  bool ReadSupportFile(const UpgradeSetup& setup, const Downloads& downloads, SupportFile& support,
                       UpgradeOutcome& outcome);
  bool FetchArchive(const SupportFile& support, Downloads& downloads, UpgradeOutcome& outcome);
  bool Unpack(const SupportFile& support, OpenedFile archive, UpgradeOutcome& outcome);
  void StopSupport(const UpgradeText& why, UpgradeOutcome& outcome);
  void MemberFailed(const std::string& name, std::int32_t result, UpgradeOutcome& outcome);
  void Stopped(const std::string& line, const std::string& reason, UpgradeOutcome& outcome);

  FtpSession& session_;
  UpdatePage& page_;
  UpgradeWords words_;
  std::string folder_;
  std::uint64_t installedSerial_ = 0;
  FtpFileResult supportResult_ = FtpFileResult::NotCreated;  // how "ztl" came
  OpenedFile archive_;  // the archive received, open from its check to its unpacking
  bool running_ = false;
};

}  // namespace kv
