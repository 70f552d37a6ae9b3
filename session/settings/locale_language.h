#pragma once
// The language a user's locale asks for, for a settings file that names none
// (a new user, or a program installed from a package that no setup ran for).
// Nothing is written: the locale speaks until the user or the installer
// chooses a language.

#include <cstdint>
#include <string_view>

namespace kv {

// The catalogue's language numbers.
inline constexpr std::uint16_t kItaliano = 1;

// The language of a locale name such as "de_DE.UTF-8" or "es": 1 Italiano
// ("it"), 2 English ("en"), 3 Français ("fr"), 4 Deutsch ("de"), 5 Español
// ("es"); any other language, "C", "POSIX" or nothing gives Italiano, the
// catalogue's own language.
std::uint16_t LanguageOfLocale(std::string_view locale);

// The language of messages as POSIX picks it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty (null for unset).
std::uint16_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The same for this process's environment.
std::uint16_t LanguageOfEnvironment();

}  // namespace kv
