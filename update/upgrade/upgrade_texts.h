#pragma once
// The fixed texts of the update page (not taken from the message catalogue).

namespace kv::upgrade_text {

inline constexpr const char* kConnected = "Connected";
inline constexpr const char* kDisconnected = "Disconnected";
inline constexpr const char* kConnectionFailure = "Connection failure.";
inline constexpr const char* kSupportNotFound = "Error: Support file not found";
inline constexpr const char* kUpgradeStopped = "Upgrade stopped.";
inline constexpr const char* kUpgradeNotFound = "Error: UPGRADE not found.";
inline constexpr const char* kBlankLine = " ";
inline constexpr const char* kPackageError = "Package file error";
inline constexpr const char* kSetupErrorCaption = "Setup error";
inline constexpr const char* kUpgradeSuccess = "Upgrade success.";

// Why a support file was not used: the third line after kSupportNotFound and
// kUpgradeStopped.
inline constexpr const char* kSupportCannotOpen = "The support file could not be opened.";
inline constexpr const char* kSupportTooShort = "The support file is shorter than 1160 bytes.";
inline constexpr const char* kSupportTooLong = "The support file is longer than 1160 bytes.";
inline constexpr const char* kSupportBadSignature = "The support file is not signed with the update key of this program.";
inline constexpr const char* kSupportBadSize = "The support file gives an archive size below zero.";

}  // namespace kv::upgrade_text
