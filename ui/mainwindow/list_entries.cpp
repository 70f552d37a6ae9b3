#include "ui/mainwindow/list_entries.h"

#include <QByteArray>
#include <QListWidget>

namespace kv {
namespace {

constexpr int kPathRole = Qt::UserRole;

}  // namespace

std::string EntryOf(const QListWidgetItem& item) { return item.data(kPathRole).toByteArray().toStdString(); }

std::vector<std::string> EntriesOf(const QListWidget& list) {
  std::vector<std::string> entries;
  entries.reserve(std::size_t(list.count()));
  for (int i = 0; i < list.count(); ++i) entries.push_back(EntryOf(*list.item(i)));
  return entries;
}

void AddEntry(QListWidget& list, const std::string& entry) {
  auto* item = new QListWidgetItem(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
  item->setData(kPathRole, QByteArray(entry.data(), qsizetype(entry.size())));
  list.addItem(item);
}

void SetEntries(QListWidget& list, const std::vector<std::string>& entries) {
  list.clear();
  for (const std::string& entry : entries) AddEntry(list, entry);
}

bool HasEntry(const QListWidget& list, const std::string& entry) {
  for (int i = 0; i < list.count(); ++i)
    if (EntryOf(*list.item(i)) == entry) return true;
  return false;
}

}  // namespace kv
