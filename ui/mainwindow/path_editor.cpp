/*
 * Builds TForm3, a fixed-size dialog. Its picture box fills the whole window and holds, in its own
 * layout, the label, the edit field and the Cancel and OK buttons. Cancel rejects, while OK and
 * Enter in the field accept. The caller reads the typed path through Edit1 once the dialog has
 * ended.
 */
#include "ui/mainwindow/path_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "ui/mainwindow/depth_pictures.h"
#include "controls/picturebox/picture_box.h"

namespace kv {

TForm3::TForm3(const DisplayText& text, int colourDepth, const PictureLoader& loadPicture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Form3");
  setWindowTitle(text(msg::kPathEditorCaption));
  setFixedSize(318, 104);

  auto* image1 = new PictureBox(PictureBox::Placement::Stretched, this);
  image1->setObjectName("Image1");
  // The background is set only at colour depths that HasFullColourPictures accepts; at other
  // depths SetPicture is never called.
  if (HasFullColourPictures(colourDepth)) image1->SetPicture(loadPicture(QStringLiteral("2665")));
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->addWidget(image1);

  auto* label1 = new QLabel(text(msg::kPathEditorLabel), image1);
  label1->setObjectName("Label1");
  edit1_ = new QLineEdit(image1);
  edit1_->setObjectName("Edit1");
  bitBtn1_ = new QPushButton(text(msg::kCancel), image1);
  bitBtn1_->setObjectName("BitBtn1");
  // With auto-default off, neither button becomes the dialog's default. Enter in the field accepts
  // through returnPressed instead.
  bitBtn1_->setAutoDefault(false);
  bitBtn2_ = new QPushButton(text(msg::kOk), image1);
  bitBtn2_->setObjectName("BitBtn2");
  bitBtn2_->setAutoDefault(false);
  // The buddy lets a mnemonic in the label's text move the focus to the field.
  label1->setBuddy(edit1_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bitBtn1_);
  buttons->addWidget(bitBtn2_);
  auto* layout = new QVBoxLayout(image1);
  layout->addWidget(label1);
  layout->addWidget(edit1_);
  layout->addLayout(buttons);

  connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::reject);
  connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::accept);
  connect(edit1_, &QLineEdit::returnPressed, this, &QDialog::accept);
  setTabOrder(edit1_, bitBtn1_);
  setTabOrder(bitBtn1_, bitBtn2_);
  // The field takes the focus first, so the user can type the path at once. Tab then goes to
  // Cancel and then to OK.
  edit1_->setFocus();
}

}  // namespace kv
