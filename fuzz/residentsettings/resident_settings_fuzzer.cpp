// Feeds arbitrary text to the reader of the resident scanner's settings file
// (users and programs looked up by fakes, so nothing outside is touched).
// Besides the sanitizers' findings it stops on any broken promise:
//   - a refused file carries no reason;
//   - accepted settings hold a path that is not absolute, ends with "/" (the
//     root aside) or holds ":", a program folder not ending with "/", a time
//     budget or thread count out of range, a program that is no absolute path;
//   - the same text read twice gives other settings.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "resident/settings/resident_settings.h"

namespace {

using kv::fuzz::Require;

std::optional<uid_t> FakeUser(const std::string& name) {
  if (name == "backup") return 34;
  return std::nullopt;
}

std::optional<std::string> FakeProgram(const std::string& path) {
  if (path.size() > 4096) return std::nullopt;
  return path;
}

void RequirePath(const std::string& path) {
  Require(path.starts_with('/'));
  Require(path == "/" || !path.ends_with('/'));
  Require(path.find(':') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(kv::fuzz::AsText({data, size}));
  const kv::SettingsLookups lookups{FakeUser, FakeProgram};
  const kv::ResidentSettingsResult read = kv::ParseResidentSettings(text, lookups);
  if (!read.Settings) {
    Require(!read.Problem.empty());
    return 0;
  }
  const kv::ResidentSettings& settings = *read.Settings;
  for (const std::string& path : settings.Include) RequirePath(path);
  for (const std::string& path : settings.Exclude) RequirePath(path);
  Require(settings.ProgramFolder.empty() || settings.ProgramFolder.ends_with('/'));
  Require(settings.TimeBudget.count() >= 1 && settings.TimeBudget.count() <= 600000);
  Require(settings.Threads >= 1 && settings.Threads <= 64);
  for (const std::string& program : settings.ExcludePrograms) Require(program.starts_with('/'));
  const kv::ResidentSettingsResult again = kv::ParseResidentSettings(text, lookups);
  Require(again.Settings && *again.Settings == settings);
  return 0;
}
