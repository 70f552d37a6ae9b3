/*
 * Builds the update tab as a vertical stack on a stretched background picture: a title, a grid of
 * status and size rows, a progress bar, a hidden memo in a frame, and a row holding the Connect
 * and Close buttons. The constructor only creates and lays out the controls. SetBackground swaps
 * the picture, and SetConnectEnabled lets the window turn the Connect button on or off.
 */
#include "ui/mainwindow/update_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/picturebox/picture_box.h"
#include "controls/stepbar/step_bar.h"
#include "ui/mainwindow/new_controls.h"

namespace kv {

UpdatePage::UpdatePage(const PageServices& services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName("update");
  // The update page keeps its texts: they are not in the catalogue.
  image12_ = Named(new PictureBox(PictureBox::Placement::Stretched, this), "image12");
  label8_ = NewLabel("Label8", "FTP Update", 0, image12_);
  label8_->setFont(DesignFont("Arial", 20, true, QFont::SansSerif));
  label9_ = NewLabel("Label9", "Status:", 0, image12_);
  ftpConnection_ = NewLabel("ftpConnection", "Disconnected", 0, image12_);
  label16_ = NewLabel("Label16", "Kilobytes:", 0, image12_);
  ftpsizelabel_ = NewLabel("ftpsizelabel", "0", 0, image12_);
  progressbar1_ = Named(new StepBar(image12_), "progressbar1");
  // Fixed at 20 pixels, so the vertical layout never grows or shrinks the bar.
  progressbar1_->setFixedHeight(20);
  closebtn_ = NewButton("Closebtn", "Close", 0, image12_);
  // Close starts disabled, which leaves Connect as the only usable button on a fresh page.
  closebtn_->setEnabled(false);
  connectBTN_ = NewButton("ConnectBTN", "Connect", 0, image12_);

  shape6_ = Named(new QWidget(image12_), "Shape6");
  // Auto-fill makes Shape6 paint the colours SetColours gives it, and its 1-pixel margins leave
  // that background showing as a border around memo6.
  shape6_->setAutoFillBackground(true);
  SetColours(*shape6_, Qt::black, Qt::white);
  memo6_ = Named(new QPlainTextEdit(shape6_), "memo6");
  memo6_->setReadOnly(true);
  auto* shape6Layout = new QVBoxLayout(shape6_);
  shape6Layout->setContentsMargins(1, 1, 1, 1);
  shape6Layout->addWidget(memo6_);
  shape6_->hide();

  auto* state = new QGridLayout;
  state->addWidget(label9_, 0, 0);
  state->addWidget(ftpConnection_, 0, 1);
  state->addWidget(label16_, 1, 0);
  state->addWidget(ftpsizelabel_, 1, 1);
  // Column 1 takes the spare width, so the captions in column 0 stay as narrow as their text.
  state->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(connectBTN_);
  buttons->addWidget(closebtn_);
  // The trailing stretch keeps both buttons at their natural width, packed to the left.
  buttons->addStretch(1);
  auto* content = new QVBoxLayout(image12_);
  content->addWidget(label8_);
  content->addLayout(state);
  content->addWidget(progressbar1_);
  // While Shape6 is hidden, the empty stretch below it absorbs the spare height and the buttons
  // stay at the bottom. Once Shape6 is shown, its stretch of 1 gives the memo that height.
  content->addWidget(shape6_, 1);
  content->addStretch(0);
  content->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  // With no margins, the background picture fills the whole tab.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image12_);
}

void UpdatePage::SetBackground(const QPixmap& picture) { image12_->SetPicture(picture); }

void UpdatePage::SetConnectEnabled(bool enabled) { connectBTN_->setEnabled(enabled); }

}  // namespace kv
