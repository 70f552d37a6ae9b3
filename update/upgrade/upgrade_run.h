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

#include <string>

#include "update/ftp/ftp_session.h"
#include "update/supportfile/support_file.h"
#include "update/upgrade/update_page.h"
#include "update/upgrade/update_settings.h"

namespace kv {

struct UpgradeSetup {
  UpdateSettings Settings;
  std::string ProgramFolder;  // ends in "/"; receives "ztl", "UPGRADE.ZIP" and the members
  UpdatePublicKey PublicKey{};  // the support file must be signed with its secret half
};

struct UpgradeOutcome {
  bool Success = false;  // "Upgrade success." was shown
  std::string Reason;    // why not, in a few words (for kvupdate's error output)
};

class Upgrade {
 public:
  // The local copies of the server's files, in the program folder.
  static constexpr const char* kSupportFileName = "ztl";
  static constexpr const char* kArchiveName = "UPGRADE.ZIP";
  // At most this many lines of the server's listing are read and shown.
  static constexpr int kListingLineLimit = 1000;

  // The session and the page belong to the caller and outlive the object.
  Upgrade(FtpSession& session, UpdatePage& page) : session_(session), page_(page) {}
  ~Upgrade();
  Upgrade(const Upgrade&) = delete;
  Upgrade& operator=(const Upgrade&) = delete;

  // The whole upgrade. Returns at once, doing nothing, while a run is going on.
  UpgradeOutcome ConnectBTNClick(const UpgradeSetup& setup);
  // Interrupts the current network wait of a run.
  void ClosebtnClick() { session_.FtpCancel(); }

  bool Running() const { return running_; }

 private:
  void SetCallbacks();
  void ShowListing();
  bool FetchSupportFile(UpgradeOutcome& outcome);
  bool ReadSupportFile(const UpgradeSetup& setup, SupportFile& support, UpgradeOutcome& outcome);
  bool FetchArchive(const SupportFile& support, UpgradeOutcome& outcome);
  bool Unpack(UpgradeOutcome& outcome);
  void StopSupport(const char* why, UpgradeOutcome& outcome);
  void MemberFailed(const std::string& name, std::int32_t result, UpgradeOutcome& outcome);

  FtpSession& session_;
  UpdatePage& page_;
  std::string folder_;
  FtpFileResult supportResult_ = FtpFileResult::NotCreated;  // how "ztl" came
  bool running_ = false;
};

}  // namespace kv
