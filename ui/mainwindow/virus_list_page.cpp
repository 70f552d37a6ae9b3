/*
 * Builds the virus list tab and fills it on demand. The constructor stacks a caption, a
 * word-wrapped label for the signature sources and a fixed-pitch list box on a stretched
 * background picture. LoadVirusList sets the label and rebuilds the list from the list file in the
 * program folder. Clear empties both, so the names are held only between those two calls.
 */
#include "ui/mainwindow/virus_list_page.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/message_numbers.h"
#include "controls/picturebox/picture_box.h"
#include "session/settings/list_file.h"
#include "ui/mainwindow/new_controls.h"

namespace kv {
namespace {

// The pixel height given to each row's size hint after loading.
constexpr int kVirusListItemHeight = 13;

}  // namespace

VirusListPage::VirusListPage(const PageServices& services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName("Viruslist");
  image1_ = Named(new PictureBox(PictureBox::Placement::Stretched, this), "Image1");
  auto* label4 = NewLabel("Label4", "Lista virus ", msg::kVirusListLabel, image1_);
  SetTextColour(*label4, QColor(kNavy));
  signatureSources_ = Named(new QLabel(image1_), "SignatureSources");
  signatureSources_->setWordWrap(true);
  // Plain text, so characters in the source lines are never read as markup.
  signatureSources_->setTextFormat(Qt::PlainText);
  SetTextColour(*signatureSources_, QColor(kNavy));
  virusListBox_ = Named(new QListWidget(image1_), "virusListBox");
  SetColours(*virusListBox_, Qt::black, Qt::white);
  QFont fixedPitch = DesignFont("MS Sans Serif", 11, false, QFont::TypeWriter);
  fixedPitch.setFixedPitch(true);
  virusListBox_->setFont(fixedPitch);
  // Uniform sizes let the list take every row's height from one item, which keeps a long list
  // quick to lay out.
  virusListBox_->setUniformItemSizes(true);

  auto* content = new QVBoxLayout(image1_);
  content->addWidget(label4);
  content->addWidget(signatureSources_);
  content->addWidget(virusListBox_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image1_);
}

void VirusListPage::SetBackground(const QPixmap& picture) { image1_->SetPicture(picture); }

void VirusListPage::LoadVirusList(const QStringList& signatureLines) {
  signatureSources_->setText(signatureLines.join('\n'));
  // The list is emptied before the read, so a failed read leaves only the message and never stale
  // names.
  virusListBox_->clear();
  const ListFileContents names = ReadListFile(services_.ProgramFolder + kVirusListFile);
  if (!names.Ok()) {
    virusListBox_->addItem(services_.Text(msg::kVirusListMissing));
    return;
  }
  QStringList items;
  items.reserve(qsizetype(names.Entries.size()));
  for (const std::string& name : names.Entries) items.push_back(QString::fromStdString(name));
  // All names are added in one call, and then each row gets the fixed height. A hint width of 0
  // leaves the width to the list.
  virusListBox_->addItems(items);
  for (int i = 0; i < virusListBox_->count(); ++i)
    virusListBox_->item(i)->setSizeHint(QSize(0, kVirusListItemHeight));
}

void VirusListPage::Clear() {
  signatureSources_->clear();
  virusListBox_->clear();
}

}  // namespace kv
