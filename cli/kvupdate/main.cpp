// kvupdate: one upgrade of the program folder from the update server, without
// a window, for cron jobs and systemd timers. It runs the same steps as the
// window's update page and prints the page's lines. SIGINT and SIGTERM stop
// the run at its next network wait (as the page's Close button does, but for
// every wait that follows too), so it ends with exit status 1 and nothing
// half-unpacked.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/kvupdate/command_line.h"
#include "cli/kvupdate/text_page.h"
#include "catalogue/message_catalogue.h"
#include "session/settings/locale_language.h"
#include "session/settings/settings.h"
#include "platform/paths/paths.h"
#include "update/ftp/ftp_session.h"
#include "update/key/update_key.h"
#include "update/upgrade/update_settings.h"
#include "update/upgrade/upgrade_run.h"

namespace {

using namespace kv;

constexpr int kExitUpgraded = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

int Failed(const std::string& reason) {
  std::fprintf(stderr, "kvupdate: %s\n", reason.c_str());
  return kExitFailed;
}

// The settings file of this user, only looked at: a missing one gives the
// defaults.
UpdateSettings ReadSettings() {
  const auto folder = SettingsFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!folder) return {};
  return LoadUpdateSettings(*folder + "KARVELON.INI");
}

// The language of the page's lines, as kvscan chooses it: "Langue"/"Setup" of
// the settings file, else the locale's.
std::uint16_t ChooseLanguage(const std::string& programFolder) {
  const auto folder = SettingsFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!folder) return LanguageOfEnvironment();
  return LoadSettings({programFolder, *folder + "KARVELON.INI"}, LanguageOfEnvironment()).LanguageNumber;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const KvupdateCommandLine parsed = ParseKvupdateCommandLine(args);
  switch (parsed.action) {
    case KvupdateCommandLine::Action::Help:
      std::fputs(KvupdateUsage().c_str(), stdout);
      return kExitUpgraded;
    case KvupdateCommandLine::Action::Version:
      std::printf("kvupdate (Karvelon) %s\n", KV_VERSION);
      return kExitUpgraded;
    case KvupdateCommandLine::Action::UsageError:
      std::fprintf(stderr, "kvupdate: %s\nTry 'kvupdate --help' for more information.\n", parsed.error.c_str());
      return kExitUsage;
    case KvupdateCommandLine::Action::Run:
      break;
  }

  UpgradeSetup setup;
  setup.ProgramFolder = parsed.ProgramFolder ? *parsed.ProgramFolder : ProgramFolder();
  if (!setup.ProgramFolder.ends_with('/')) setup.ProgramFolder += '/';
  std::error_code error;
  if (!std::filesystem::is_directory(setup.ProgramFolder, error)) {
    return Failed(setup.ProgramFolder + ": not a folder");
  }
  setup.Settings = ReadSettings();
  setup.PublicKey = BuiltInUpdatePublicKey();
  // The catalogue is read afresh for every line, so an upgrade that replaces
  // it changes the language of the lines after it, as the window's page does.
  MessageCatalogue catalogue(setup.ProgramFolder + kLanguageFileName);
  catalogue.SetLanguageNumber(ChooseLanguage(setup.ProgramFolder));
  setup.Texts = [&catalogue](MessageNumber number) { return catalogue.GetMessageText(number); };

  FtpSession session;
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  TextUpdatePage page(stdout, stderr, [&session] {
    if (stopRequested) session.FtpCancel();
  });
  Upgrade upgrade(session, page);
  const UpgradeOutcome outcome = upgrade.ConnectBTNClick(setup);
  if (!outcome.Success) return Failed((stopRequested ? "stopped by a signal; " : "") + outcome.Reason);
  return kExitUpgraded;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& failure) {
    return Failed(failure.what());
  }
}
