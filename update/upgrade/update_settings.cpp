/*
 * Reads the [Update] section into UpdateSettings. It starts from the struct's defaults and
 * overwrites a field only when the stored value passes its check; the password is assigned
 * whatever ReadString returns, with no emptiness check.
 */
#include "update/upgrade/update_settings.h"

#include "platform/profile/profile_file.h"

namespace kv {

namespace {

constexpr const char* kSection = "Update";

}  // namespace

UpdateSettings LoadUpdateSettings(const std::string& settingsFile) {
  const ProfileFile profile(settingsFile);
  UpdateSettings settings;
  if (std::string server = profile.ReadString(kSection, "Server", ""); !server.empty()) settings.Server = server;
  const std::int32_t port = profile.ReadInteger(kSection, "Port", kDefaultUpdatePort);
  // A port read as 0, as a negative number or as above 65535 leaves the default 21, so the
  // narrowing to 16 bits never wraps.
  if (port >= 1 && port <= 65535) settings.Port = static_cast<std::uint16_t>(port);
  if (std::string user = profile.ReadString(kSection, "User", ""); !user.empty()) settings.User = user;
  settings.Password = profile.ReadString(kSection, "Password", kDefaultUpdatePassword);
  settings.Passive = profile.ReadBool(kSection, "Passive", false);
  const std::int32_t timeout = profile.ReadInteger(kSection, "Timeout", kDefaultUpdateTimeout);
  // Testing timeout >= 1 first keeps a negative number from becoming a huge unsigned one in the
  // comparison; -1 leaves the default 60.
  if (timeout >= 1 && static_cast<std::uint32_t>(timeout) <= kLongestUpdateTimeout) {
    settings.TimeoutSeconds = static_cast<std::uint32_t>(timeout);
  }
  return settings;
}

}  // namespace kv
