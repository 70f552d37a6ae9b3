#pragma once
// The entries of the window's lists (resources, download folders) are paths
// as the file system spells them: bytes, which need not be UTF-8. Each item
// keeps its path's exact bytes beside the text it shows, so a path the screen
// cannot spell is still scanned and saved as it is.

#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace kv {

std::string EntryOf(const QListWidgetItem& item);
std::vector<std::string> EntriesOf(const QListWidget& list);
void AddEntry(QListWidget& list, const std::string& entry);
void SetEntries(QListWidget& list, const std::vector<std::string>& entries);
bool HasEntry(const QListWidget& list, const std::string& entry);

}  // namespace kv
