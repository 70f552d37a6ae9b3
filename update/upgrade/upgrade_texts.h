#pragma once
// The texts of the update page: each has its number in the message catalogue
// and the English text that stands in when no catalogue gives one (a program
// folder without langua.ge, or the tests). "%1" and "%2" are filled in when a
// line is shown.

#include <functional>
#include <initializer_list>
#include <string>

#include "catalogue/message_numbers.h"

namespace kv {

struct UpgradeText {
  MessageNumber Number;
  const char* English;
};

namespace upgrade_text {

inline constexpr UpgradeText kTitle{msg::kUpdateTitle, "FTP Update"};
inline constexpr UpgradeText kStatus{msg::kUpdateStatus, "Status:"};
inline constexpr UpgradeText kKilobytes{msg::kUpdateKilobytes, "Kilobytes:"};
inline constexpr UpgradeText kConnect{msg::kUpdateConnect, "Connect"};
inline constexpr UpgradeText kClose{msg::kUpdateClose, "Close"};
inline constexpr UpgradeText kConnected{msg::kUpdateConnected, "Connected"};
inline constexpr UpgradeText kDisconnected{msg::kUpdateDisconnected, "Disconnected"};
inline constexpr UpgradeText kConnectionFailure{msg::kUpdateConnectionFailure, "Connection failure."};
inline constexpr UpgradeText kSupportNotFound{msg::kUpdateSupportNotFound, "Error: Support file not found"};
inline constexpr UpgradeText kUpgradeStopped{msg::kUpdateStopped, "Upgrade stopped."};
inline constexpr UpgradeText kUpgradeNotFound{msg::kUpdateArchiveNotFound, "Error: UPGRADE not found."};
inline constexpr UpgradeText kPackageError{msg::kUpdatePackageError, "Package file error"};
inline constexpr UpgradeText kSetupErrorCaption{msg::kSetupErrorCaption, "Setup error"};
inline constexpr UpgradeText kUpgradeSuccess{msg::kUpdateSuccess, "Upgrade success."};

// Why a support file was not used: the third line after kSupportNotFound and
// kUpgradeStopped.
inline constexpr UpgradeText kSupportCannotOpen{msg::kUpdateSupportCannotOpen, "The support file could not be opened."};
inline constexpr UpgradeText kSupportTooShort{msg::kUpdateSupportTooShort,
                                              "The support file is shorter than 1168 bytes."};
inline constexpr UpgradeText kSupportTooLong{msg::kUpdateSupportTooLong, "The support file is longer than 1168 bytes."};
inline constexpr UpgradeText kSupportBadSignature{
    msg::kUpdateSupportBadSignature, "The support file is not signed with the update key of this program."};
inline constexpr UpgradeText kSupportBadSize{msg::kUpdateSupportBadSize,
                                             "The support file gives an archive size below zero."};

inline constexpr UpgradeText kNotNewer{msg::kUpdateNotNewer,
                                       "Release %1 is not newer than release %2, installed in this program folder."};
inline constexpr UpgradeText kTimedOut{msg::kUpdateTimedOut, "The server did not answer for %1 seconds."};
inline constexpr UpgradeText kFolderNotWritable{msg::kUpdateFolderNotWritable,
                                                "Error: the program folder %1 cannot be written: run kvupdate as root."};
inline constexpr UpgradeText kFolderNotLocked{msg::kUpdateFolderNotLocked,
                                              "Error: the program folder %1 cannot be locked for the upgrade."};
inline constexpr UpgradeText kAnotherRun{msg::kUpdateAnotherRun,
                                         "Error: another upgrade of this program folder is running."};
inline constexpr UpgradeText kSerialNotRecorded{msg::kUpdateSerialNotRecorded,
                                                "Error: the release serial could not be recorded in %1."};
inline constexpr UpgradeText kSerialUnreadable{msg::kUpdateSerialUnreadable,
                                               "Error: the installed release serial in %1 cannot be read."};
inline constexpr UpgradeText kMemberOk{msg::kUpdateMemberOk, "FILE: %1 OK"};
inline constexpr UpgradeText kMemberError{msg::kUpdateMemberError, "FILE: %1 error: %2"};

// The reasons of a failed member, the %2 of kMemberError.
inline constexpr UpgradeText kReasonNoData{msg::kUpdateReasonNoData, "no data"};
inline constexpr UpgradeText kReasonBadData{msg::kUpdateReasonBadData, "damaged compressed data"};
inline constexpr UpgradeText kReasonNoMemory{msg::kUpdateReasonNoMemory, "not enough memory"};
inline constexpr UpgradeText kReasonTruncated{msg::kUpdateReasonTruncated, "compressed data cut short"};
inline constexpr UpgradeText kReasonTooLarge{msg::kUpdateReasonTooLarge, "larger than the size limit"};
inline constexpr UpgradeText kReasonNotWritten{msg::kUpdateReasonNotWritten, "it could not be written to the disk"};
inline constexpr UpgradeText kReasonOutside{msg::kUpdateReasonOutside, "its name leads outside the program folder"};
inline constexpr UpgradeText kReasonNoTempFile{msg::kUpdateReasonNoTempFile,
                                               "no temporary file could be made beside its target"};
inline constexpr UpgradeText kReasonNotReplaced{msg::kUpdateReasonNotReplaced, "its target cannot be replaced"};
inline constexpr UpgradeText kReasonBadCrc{msg::kUpdateReasonBadCrc, "its CRC-32 differs from the archive's"};
inline constexpr UpgradeText kReasonBadSize{msg::kUpdateReasonBadSize, "its size differs from the archive's"};
inline constexpr UpgradeText kReasonBadArchive{msg::kUpdateReasonBadArchive, "not a valid archive"};

// The line that stands for a blank line in the memo.
inline constexpr const char* kBlankLine = " ";

}  // namespace upgrade_text

// The texts in the user's language, as Windows-1252 bytes (the update page's
// texts, like the server's, are converted for display by the view).
class UpgradeWords {
 public:
  // The catalogue's text of a number in Windows-1252, empty when it has none.
  using Lookup = std::function<std::string(MessageNumber)>;

  UpgradeWords() = default;
  explicit UpgradeWords(Lookup lookup) : lookup_(std::move(lookup)) {}

  // The text, with "%1", "%2" ... replaced by the arguments in order; an
  // argument's own "%" signs are left alone.
  std::string operator()(const UpgradeText& text, std::initializer_list<std::string> arguments = {}) const;

 private:
  Lookup lookup_;
};

}  // namespace kv
