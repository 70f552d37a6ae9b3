#pragma once
// Section [Update] of the settings file (KARVELON.INI):
//
//   [Update]
//   Server=ftp.karvelon.org   ; host name or dotted IPv4 address of the update server
//   Port=21
//   User=ftp
//   Password=guest            ; the anonymous login's password
//   Passive=0                 ; 1: data connections by PASV, for clients behind NAT
//   Timeout=60                ; seconds any one network wait may go without progress
//
// A missing key, an empty Server or User, a Port that is not a number from
// 1 to 65535 and a Timeout that is not one from 1 to 86400 give the defaults
// below. The password is kept in the settings
// file, which lies in a folder only its user can read; FTP itself sends it in
// the clear, so a real password should not be one used elsewhere.

#include <cstdint>
#include <string>

namespace kv {

inline constexpr const char* kDefaultUpdateServer = "ftp.karvelon.org";
inline constexpr std::uint16_t kDefaultUpdatePort = 21;
inline constexpr const char* kDefaultUpdateUser = "ftp";
inline constexpr const char* kDefaultUpdatePassword = "guest";
inline constexpr std::uint32_t kDefaultUpdateTimeout = 60;  // seconds
inline constexpr std::uint32_t kLongestUpdateTimeout = 86400;

struct UpdateSettings {
  std::string Server = kDefaultUpdateServer;
  std::uint16_t Port = kDefaultUpdatePort;
  std::string User = kDefaultUpdateUser;
  std::string Password = kDefaultUpdatePassword;
  bool Passive = false;
  std::uint32_t TimeoutSeconds = kDefaultUpdateTimeout;
};

UpdateSettings LoadUpdateSettings(const std::string& settingsFile);

}  // namespace kv
