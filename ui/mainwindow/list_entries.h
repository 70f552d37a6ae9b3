#pragma once
// The entries of the window's lists (resources, download folders) are paths
// as the file system spells them: bytes, which need not be UTF-8. Each item
// keeps its path's exact bytes beside the text it shows, so a path the screen
// cannot spell is still scanned and saved as it is. Paths that come from a
// dialog's text are turned into such bytes here too.

#include <QStyle>
#include <optional>
#include <string>
#include <vector>

#include "controls/imagelistbox/timg_lbox.h"

class QFileDialog;
class QListWidget;
class QListWidgetItem;
class QPainter;
class QRect;
class QString;

namespace kv {

std::string EntryOf(const QListWidgetItem& item);
std::vector<std::string> EntriesOf(const QListWidget& list);
void AddEntry(QListWidget& list, const std::string& entry);
void SetEntries(QListWidget& list, const std::vector<std::string>& entries);
bool HasEntry(const QListWidget& list, const std::string& entry);

// Adds an entry to a list unless an equal one is there, or it could not be
// written back to a list file (empty, or with a line break in it); false when
// not added.
bool AddListEntry(QListWidget& list, const std::string& entry);

// A path as the file system spells it, from a dialog's text; and back.
std::string FileSystemPath(const QString& path);
QString DisplayPath(const std::string& path);

// The file chosen in a file dialog that was accepted; none when it gives none.
std::optional<std::string> ChosenFile(const QFileDialog& dialog);

// ListBox3DrawItem, the drawing of an item of imgLBox2 and imgLBox3: the
// list's background, then the item's text 16 pixels from the item's left
// edge, at its top.
void ListBox3DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state);
// Where ListBox3DrawItem writes an item's text, for the tooltip of a long one.
TimgLBox::ItemTextSpan ListBox3ItemText(const TimgLBox& listBox, int index);

}  // namespace kv
