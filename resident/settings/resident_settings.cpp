/*
 * Parses the [Resident] section into ResidentSettings: ReadResidentSettings reads the file,
 * ParseResidentSettings rejects NUL bytes, and a Reader pulls each key from the profile text.
 * Every check goes through Fail, which keeps only the first problem while reading goes on, and any
 * problem yields no settings at all. User names and program paths are resolved through the given
 * lookups, which SystemLookups fills with the user database and realpath.
 */
#include "resident/settings/resident_settings.h"

#include <pwd.h>
#include <stdlib.h>

#include <charconv>
#include <climits>
#include <cstdlib>

#include "platform/files/whole_file.h"
#include "platform/profile/profile_text.h"

namespace kv {

namespace {

constexpr std::string_view kSection = "Resident";
constexpr std::uint64_t kSettingsFileLimit = 1 << 20;
constexpr long kMaxTimeBudgetMs = 600000;
constexpr unsigned kMaxThreads = 64;

// Splits on ':' and trims blanks and tabs; parts that are empty after trimming are dropped, so "
// /home : /srv ::" gives "/home" and "/srv".
std::vector<std::string> SplitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(':', start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Blanks around a part are the writer's layout, not the name's.
    const std::size_t first = part.find_first_not_of(" \t");
    if (first != std::string::npos) parts.push_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The whole text must be the number: "12a", " 12" and "+12" are all refused.
std::optional<long> WholeNumber(const std::string& text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Paths are absolute and end without "/" (the root stays "/").
std::optional<std::string> CleanPath(const std::string& path) {
  // Only ".." as a whole component is refused, and trailing slashes are trimmed: "/srv//" becomes
  // "/srv" while "/" is kept.
  if (!path.starts_with('/') || path.find("/../") != std::string::npos || path.ends_with("/..")) return std::nullopt;
  std::string clean = path;
  while (clean.size() > 1 && clean.ends_with('/')) clean.pop_back();
  return clean;
}

class Reader {
 public:
  Reader(std::string_view text, const SettingsLookups& lookups) : profile_(text), lookups_(lookups) {}

  ResidentSettingsResult Read() {
    ResidentSettings settings;
    Paths("Include", settings.Include);
    Paths("Exclude", settings.Exclude);
    // An empty ProgramFolder counts as absent; a valid one gets a single trailing slash, so
    // "/opt/karvelon" becomes "/opt/karvelon/".
    if (auto folder = Value("ProgramFolder"); folder && !folder->empty()) {
      if (auto clean = CleanPath(*folder)) {
        settings.ProgramFolder = *clean == "/" ? "/" : *clean + "/";
      } else {
        Fail("ProgramFolder", *folder);
      }
    }
    // Absent numeric keys keep their defaults; present ones outside their range, such as
    // TimeBudget=0 or Threads=65, make the whole file fail.
    if (auto budget = Number("TimeBudget", 1, kMaxTimeBudgetMs)) settings.TimeBudget = std::chrono::milliseconds(*budget);
    if (auto mode = Value("FailMode")) {
      if (*mode == "open" || *mode == "closed") {
        settings.FailClosed = *mode == "closed";
      } else {
        Fail("FailMode", *mode);
      }
    }
    if (auto on = Number("ScanOnCloseWrite", 0, 1)) settings.ScanOnCloseWrite = *on == 1;
    if (auto threads = Number("Threads", 1, kMaxThreads)) settings.Threads = static_cast<unsigned>(*threads);
    if (auto on = Number("AllFiles", 0, 1)) settings.AllFiles = *on == 1;
    if (auto users = Value("ExcludeUsers")) {
      for (const std::string& user : SplitColons(*users)) {
        std::optional<uid_t> uid;
        // A number from 0 up to below INT_MAX is taken as the uid itself, with no lookup; anything
        // else must be a known user name, and with no lookup function it fails.
        if (auto number = WholeNumber(user); number && *number >= 0 && *number < INT_MAX) {
          uid = static_cast<uid_t>(*number);
        } else if (lookups_.LookUpUser) {
          uid = lookups_.LookUpUser(user);
        }
        if (uid) {
          settings.ExcludeUsers.push_back(*uid);
        } else {
          Fail("ExcludeUsers", user);
        }
      }
    }
    if (auto programs = Value("ExcludePrograms")) {
      for (const std::string& program : SplitColons(*programs)) {
        std::optional<std::string> resolved;
        // A program must be given by an absolute path; without a resolver it is kept as written,
        // otherwise a path the resolver cannot resolve fails.
        if (program.starts_with('/')) resolved = lookups_.ResolveProgram ? lookups_.ResolveProgram(program) : program;
        if (resolved) {
          settings.ExcludePrograms.push_back(*resolved);
        } else {
          Fail("ExcludePrograms", program);
        }
      }
    }
    if (!problem_.empty()) return {std::nullopt, problem_};
    return {settings, {}};
  }

 private:
  std::optional<std::string> Value(std::string_view key) { return profile_.Find(kSection, key); }

  void Fail(std::string_view key, const std::string& value) {
    if (problem_.empty()) problem_ = std::string(key) + ": not a valid value: \"" + value + "\"";
  }

  std::optional<long> Number(std::string_view key, long low, long high) {
    auto text = Value(key);
    if (!text) return std::nullopt;
    auto number = WholeNumber(*text);
    if (number && *number >= low && *number <= high) return number;
    Fail(key, *text);
    return std::nullopt;
  }

  void Paths(std::string_view key, std::vector<std::string>& into) {
    auto text = Value(key);
    if (!text) return;
    for (const std::string& path : SplitColons(*text)) {
      if (auto clean = CleanPath(path)) {
        into.push_back(*clean);
      } else {
        Fail(key, path);
      }
    }
  }

  ProfileText profile_;
  const SettingsLookups& lookups_;
  std::string problem_;
};

std::optional<uid_t> SystemUser(const std::string& name) {
  passwd entry{};
  passwd* found = nullptr;
  // getpwnam_r writes the entry's strings into this buffer; an error and an unknown name both give
  // nullopt.
  std::string buffer(16384, '\0');
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  return found->pw_uid;
}

std::optional<std::string> SystemProgram(const std::string& path) {
  // realpath allocates the canonical path, with links followed, and it is freed once copied.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

}  // namespace

ResidentSettingsResult ParseResidentSettings(std::string_view text, const SettingsLookups& lookups) {
  if (text.find('\0') != std::string_view::npos) return {std::nullopt, "the file holds a NUL byte"};
  return Reader(text, lookups).Read();
}

SettingsLookups SystemLookups() { return {SystemUser, SystemProgram}; }

ResidentSettingsResult ReadResidentSettings(const std::string& path) {
  const FileContents contents = ReadWholeFile(path, kSettingsFileLimit);
  // A missing file is not a problem and yields the default settings; other read errors and parse
  // problems are prefixed with the path.
  if (contents.Error == std::errc::no_such_file_or_directory) return {ResidentSettings{}, {}};
  if (contents.Error) return {std::nullopt, path + ": " + contents.Error.message()};
  ResidentSettingsResult result = ParseResidentSettings(contents.Bytes, SystemLookups());
  if (!result.Settings) result.Problem = path + ": " + result.Problem;
  return result;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.starts_with('/');
  // The character after the prefix must be '/', so "/home/a" and "/home" are under "/home" but
  // "/homework" is not.
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace kv
