#include "session/settings/settings.h"

#include "session/settings/list_file.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"

namespace kv {

SettingsLocation DefaultSettingsLocation() { return {ProgramFolder(), SettingsFilePath()}; }

// Section and key names are matched without regard to case; they are spelt
// here as the scanner has always spelt them, which differs between reading and
// writing for some of them and shows when a write has to add a section.
Settings LoadSettings(const SettingsLocation& where) {
  const ProfileFile ini(where.SettingsFile);
  Settings settings;
  settings.DownloadFolders = ReadListFile(where.ProgramFolder + kDownloadListFile).value_or(std::vector<std::string>{});
  settings.TimerActive = ini.ReadBool("timer", "active", false);
  settings.InternetActive = ini.ReadBool("internet", "active", false);
  settings.SaveLog = ini.ReadBool("SaveLog", "Active", true);
  if (settings.SaveLog) settings.LogFileName = ini.ReadString("Logfile", "Active", where.ProgramFolder + "report.log");
  // The language is a 16-bit value: only the low 16 bits of what is stored count.
  settings.LanguageNumber = static_cast<std::uint16_t>(ini.ReadInteger("Langue", "Setup", 1));
  return settings;
}

ResourceList LoadResourceList(const SettingsLocation& where) {
  return ReadListFile(where.ProgramFolder + kResourceListFile).value_or(ResourceList{"/"});
}

WriteStatus SaveSettings(const SettingsLocation& where, const Settings& settings) {
  const ProfileFile ini(where.SettingsFile);
  if (WriteStatus s = WriteListFile(where.ProgramFolder + kResourceListFile, settings.Resources); !s.Ok()) return s;
  if (WriteStatus s = ini.WriteBool("Internet", "Active", settings.InternetActive); !s.Ok()) return s;
  if (WriteStatus s = ini.WriteBool("Timer", "Active", settings.TimerActive); !s.Ok()) return s;
  if (WriteStatus s = ini.WriteBool("SaveLog", "Active", settings.SaveLog); !s.Ok()) return s;
  if (WriteStatus s = ini.WriteString("LogFile", "Active", settings.LogFileName); !s.Ok()) return s;
  return WriteListFile(where.ProgramFolder + kDownloadListFile, settings.DownloadFolders);
}

}  // namespace kv
