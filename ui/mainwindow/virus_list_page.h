#pragma once
// The Viruslist page (tab 3): which signatures are in use and where they come
// from (shipped, imported), then the names of the known viruses, one a line,
// read from "virus.lst" in the program folder each time the page comes to the
// front, and let go when another page does.

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "ui/mainwindow/page_services.h"

class QLabel;
class QListWidget;

namespace kv {

class PictureBox;

class VirusListPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kVirusListFile = "virus.lst";

  explicit VirusListPage(const PageServices& services, QWidget* parent = nullptr);

  void SetBackground(const QPixmap& picture);
  // Shows `signatureLines` above the list and fills virusListBox from the
  // file; when it cannot be read, the only line says so (message 199).
  void LoadVirusList(const QStringList& signatureLines);
  void Clear();

 private:
  const PageServices& services_;
  PictureBox* image1_ = nullptr;
  QLabel* signatureSources_ = nullptr;
  QListWidget* virusListBox_ = nullptr;
};

}  // namespace kv
