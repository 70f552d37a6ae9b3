#pragma once
// Thunar's custom actions live in one file of the user's, uca.xml, beside
// the actions the user made. Ours is merged into it: an earlier action of
// ours (the same unique id) is replaced, everything else stays as it was. A
// file that is there but is not an actions file Thunar could read is left
// alone.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct ThunarAction {
  std::string UniqueId;     // what marks the action as ours
  std::string Name;         // the menu item
  std::string Description;  // its status-bar text
  std::string Icon;         // a picture file or an icon name; empty: none
  // Thunar's command line: %F becomes the selected files, each quoted for a
  // shell, and the line is then split as a shell would split it (no shell runs).
  std::string Command;
};

struct MergedThunarActions {
  std::optional<std::string> Text;  // the new file; nullopt when the old one is left alone
  std::string Problem;              // why it is left alone
};

// `existing` is the file's text, nullopt when there is no file yet.
MergedThunarActions MergeThunarAction(const std::optional<std::string_view>& existing, const ThunarAction& action);

// `text` quoted for a POSIX shell: between single quotes, a quote as '\''.
std::string ShellQuote(std::string_view text);

}  // namespace kv
