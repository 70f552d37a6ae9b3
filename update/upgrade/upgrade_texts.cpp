/*
 * Fills in a shown line from the catalogue's text for the number, or else the English one, with
 * each "%1" to "%9" replaced by its argument.
 */
#include "update/upgrade/upgrade_texts.h"

namespace kv {

std::string UpgradeWords::operator()(const UpgradeText& text, std::initializer_list<std::string> arguments) const {
  std::string pattern = lookup_ ? lookup_(text.Number) : std::string();
  if (pattern.empty()) pattern = text.English;
  std::string line;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A marker without a matching argument is copied unchanged, such as "%3" when there are two
    // arguments, and so is "%0".
    if (pattern[i] == '%' && next >= '1' && next <= '9' &&
        static_cast<std::size_t>(next - '1') < arguments.size()) {
      line += *(arguments.begin() + (next - '1'));
      ++i;
    } else {
      line += pattern[i];
    }
  }
  return line;
}

}  // namespace kv
