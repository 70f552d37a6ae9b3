#pragma once
// The user manual: one HTML page per language in the program folder
// ("manual-en.html", "manual-it.html", ...), opened by Help > Contents with
// the desktop's handler. A language without its own page reads the English
// one.

#include <string>
#include <vector>

namespace kv {

// The manual's file names to try for a catalogue language number (1
// Italiano, 2 English, 3 Français, 4 Deutsch, 5 Español), in order: the
// language's own page, then the English one.
std::vector<std::string> ManualFileNames(int languageNumber);

}  // namespace kv
