/*
 * Builds the borderless splash at a fixed size, with a picture box and a navy text panel covering
 * the same area, only one of them visible, and a foot label raised above both. The picture is
 * tried only when the colour depth allows it; a failed load keeps the panel and records the error.
 * The single-shot timer starts when the dialog is shown and accepts it when it fires.
 */
#include "ui/mainwindow/splash_window.h"

#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "ui/mainwindow/depth_pictures.h"
#include "controls/picturebox/picture_box.h"

namespace kv {
namespace {

constexpr int kWidth = 508;
constexpr int kHeight = 399;
// The foot that tells the signatures in use, over the picture's dark lower edge.
constexpr int kFootMargin = 8;
constexpr int kFootHeight = 84;

// Each label is centred, wrapped and white, with its font size set in pixels so it keeps the same
// size on the fixed-size window whatever the screen's dots per inch.
QLabel* PanelLabel(const QString& name, const QString& text, int pixelSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(colours);
  return label;
}

}  // namespace

TSplashForm::TSplashForm(const DisplayText& text, int colourDepth, const std::string& programFolder,
                         const QStringList& signatureLines, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("Form1");
  setFixedSize(kWidth, kHeight);

  image1_ = new PictureBox(PictureBox::Placement::TopLeft, this);
  image1_->setObjectName("Image1");
  image1_->setGeometry(0, 0, kWidth, kHeight);

  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  panel1_->setGeometry(0, 0, kWidth, kHeight);
  panel1_->setAutoFillBackground(true);
  QPalette navy = panel1_->palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 128));
  panel1_->setPalette(navy);
  auto* panelLayout = new QVBoxLayout(panel1_);
  panelLayout->addStretch(1);
  panelLayout->addWidget(PanelLabel("Label1", "Karvelon ", 48, true, panel1_));
  panelLayout->addWidget(PanelLabel("Label3", text(msg::kVersion), 16, false, panel1_));
  panelLayout->addWidget(PanelLabel("Label4", text(msg::kSplashText), 16, false, panel1_));
  panelLayout->addStretch(1);

  if (SplashShowsPicture(colourDepth)) {
    const QString path = QString::fromStdString(programFolder + kPictureFile);
    const QPixmap picture(path);
    // A picture that fails to load leaves showsPicture_ false, so the text panel stays visible
    // below.
    if (!picture.isNull()) {
      image1_->SetPicture(picture);
      showsPicture_ = true;
    } else {
      pictureError_ = QStringLiteral("Cannot load the picture \"%1\".").arg(path);
    }
  }
  panel1_->setVisible(!showsPicture_);

  QLabel* foot = PanelLabel("SignatureSources", signatureLines.join('\n'), 11, false, this);
  // Plain text keeps the signature lines from being read as rich text.
  foot->setTextFormat(Qt::PlainText);
  foot->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  // The foot sits kFootMargin in from the left, right and bottom edges: in the 508 by 399 window
  // it spans x 8 to 500 and y 307 to 391.
  foot->setGeometry(kFootMargin, kHeight - kFootHeight - kFootMargin, kWidth - 2 * kFootMargin, kFootHeight);
  // Raised so it is drawn over the picture box and the panel, which were created before it.
  foot->raise();

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setSingleShot(true);
  timer1_->setInterval(kShowMilliseconds);
  connect(timer1_, &QTimer::timeout, this, &QDialog::accept);
}

void TSplashForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Starting on show, not in the constructor, gives the full 1500 ms on screen however long the
  // window waits before it is shown.
  timer1_->start();
}

}  // namespace kv
