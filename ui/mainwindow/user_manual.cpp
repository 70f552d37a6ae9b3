/*
 * Turns a catalogue language number into the manual pages to try, the language's own page first
 * and English last.
 */
#include "ui/mainwindow/user_manual.h"

#include <array>

namespace kv {
namespace {

constexpr std::array<const char*, 5> kLanguageCodes = {"it", "en", "fr", "de", "es"};
constexpr const char* kFallbackCode = "en";

std::string ManualFileName(const std::string& code) { return "manual-" + code + ".html"; }

}  // namespace

std::vector<std::string> ManualFileNames(int languageNumber) {
  std::vector<std::string> names;
  // For example, 3 gives manual-fr.html and then manual-en.html. The numbers 2, 0 and 6 give only
  // manual-en.html, so English never appears twice.
  if (languageNumber >= 1 && languageNumber <= int(kLanguageCodes.size()) &&
      kLanguageCodes[std::size_t(languageNumber - 1)] != std::string(kFallbackCode))
    names.push_back(ManualFileName(kLanguageCodes[std::size_t(languageNumber - 1)]));
  names.push_back(ManualFileName(kFallbackCode));
  return names;
}

}  // namespace kv
