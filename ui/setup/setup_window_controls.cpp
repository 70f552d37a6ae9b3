// The controls of TSetupForm, placed as on the designed form: a teal panel that
// fills the borderless window, the two-colour title, the notebook with the
// wizard page and the page shown while copying, and the bottom row.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/stepbar/step_bar.h"
#include "ui/setup/setup_window.h"

namespace kv {
namespace {

// Colours are given as 0xRRGGBB. Each reaches Qt through QColor(QRgb), which ignores the alpha
// byte, so its value of 0 does not make them transparent.
constexpr QRgb kTeal = 0x008080;
constexpr QRgb kNavy = 0x000080;
constexpr QRgb kYellow = 0xFFFF00;

// Gives a control its form name and hands it back, so creating and naming fit in one expression.
// ConnectHandlers finds Button4 and Button5 by these names, and tests can find any control by
// them.
template <typename T>
T* Named(T* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// The Tag property carries a number on the control. For a label or push button above 0, it is the
// catalogue message shown; for a language button, it is the language that RadioButton1Click picks.
void SetTag(QObject& control, int number) { control.setProperty("Tag", number); }

// Sets the WindowText role, which labels, radio buttons and check boxes draw their text with.
void SetTextColour(QWidget& control, QRgb colour) {
  QPalette palette = control.palette();
  palette.setColor(QPalette::WindowText, QColor(colour));
  control.setPalette(palette);
}

// Makes a white, word-wrapped label with its design text. A tag of 0 sets no Tag, so such a label
// (status, needspace, freespace) keeps what the code writes into it and is never relabelled from
// the catalogue.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& design, int tag, QRect where) {
  auto* label = Named(new QLabel(design, parent), name);
  if (tag > 0) SetTag(*label, tag);
  label->setGeometry(where);
  label->setWordWrap(true);
  SetTextColour(*label, 0xFFFFFF);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& design, int tag, QRect where) {
  auto* button = Named(new QPushButton(design, parent), name);
  if (tag > 0) SetTag(*button, tag);
  button->setGeometry(where);
  return button;
}

QFrame* NewPanel(QWidget* parent, const char* name, QRect where) {
  auto* panel = Named(new QFrame(parent), name);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(where);
  return panel;
}

// Loads ":/bitmaps/<picture>.png" from the Qt resources and sizes the label to the picture. A
// missing picture gives a null pixmap and a 1 by 1 label, so the form still builds.
QLabel* NewPicture(QWidget* parent, const char* name, const char* picture, QPoint where) {
  auto* image = Named(new QLabel(parent), name);
  const QPixmap pixmap(QString::fromLatin1(":/bitmaps/%1.png").arg(QString::fromLatin1(picture)));
  image->setPixmap(pixmap);
  image->setGeometry(QRect(where, pixmap.isNull() ? QSize(1, 1) : pixmap.size()));
  return image;
}

}  // namespace

// Creates every control once, and the page builders fill the member pointers along the way.
// ConnectHandlers and the handlers use those pointers, so they can only work after this has run.
void TSetupForm::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kCaption));
  // The window is frameless, so it has no title bar of its own; its fixed size matches the 644 by
  // 478 panel laid out below.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(kTeal));
  setPalette(palette);
  // Without auto-fill, the teal Window colour set on the palette would not be painted behind the
  // controls.
  setAutoFillBackground(true);

  // The sunken panel covers the window exactly, from (0, 0) to (644, 478), and is the parent of
  // everything else.
  auto* panel = NewPanel(this, "Panel1", QRect(0, 0, kWidth, kHeight));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(2);

  // The title twice, the yellow one over the navy one, so it has a shadow.
  QFont title(QStringLiteral("Arial"));
  title.setPixelSize(32);
  title.setBold(true);
  // The navy copy sits at (15, 12) and the yellow one at (17, 13), 2 pixels right and 1 down, so
  // navy shows along the yellow title's left and top edges. raise() keeps the yellow copy on top
  // whatever the creation order.
  label2_ = Named(new QLabel(QString::fromLatin1(kTitle), panel), "Label2");
  label13_ = Named(new QLabel(QString::fromLatin1(kTitle), panel), "Label13");
  for (QLabel* label : {label2_, label13_}) {
    label->setFont(title);
    label->adjustSize();
  }
  label2_->move(15, 12);
  label13_->move(17, 13);
  SetTextColour(*label2_, kNavy);
  SetTextColour(*label13_, kYellow);
  label13_->raise();

  // The subtitle is right-aligned in a box from x 384 to 628, so it ends 16 pixels short of the
  // window's right edge.
  label1_ = NewLabel(panel, "Label1", QStringLiteral("Setup"), msg::kSetupSubtitle, QRect(384, 20, 244, 24));
  label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // Page 0 is the wizard and page 1 is the picture page shown while copying. Button2Click relies
  // on this order when it switches to index 1.
  notebook1_ = Named(new QStackedWidget(panel), "Notebook1");
  notebook1_->setGeometry(8, 60, 628, 340);
  notebook1_->addWidget(CreateDefaultPage());
  notebook1_->addWidget(CreateBitmapPage());

  status_ = NewLabel(panel, "status", QStringLiteral("Status"), 0, QRect(16, 406, 400, 22));
  auto* panel3 = NewPanel(panel, "Panel3", QRect(14, 434, 388, 30));
  // The step bar sits 3 pixels inside its sunken frame: 388 - 2 x 3 = 382 wide and 30 - 2 x 3 = 24
  // high.
  stepBar1_ = Named(new StepBar(panel3), "StepBar1");
  stepBar1_->setGeometry(3, 3, 382, 24);
  // Leave starts at x 420 and Install at x 528. Each is 100 wide with an 8-pixel gap, and Install
  // ends at 628, in line with the subtitle.
  button2_ = NewButton(panel, "Button2", QStringLiteral("Esci"), msg::kSetupLeave, QRect(420, 434, 100, 30));
  button1_ = NewButton(panel, "Button1", QStringLiteral("Installa"), msg::kSetupInstall, QRect(528, 434, 100, 30));
  button1_->setDefault(true);

  // The hidden lists of the installation: the package script and the files
  // written so far.
  listBox2_ = Named(new QListWidget(panel), "ListBox2");
  listBox1_ = Named(new QListWidget(panel), "ListBox1");
  listBox2_->hide();
  listBox1_->hide();
}

// The page is built without a parent; addWidget in CreateControls reparents it to Notebook1, which
// then owns it.
QWidget* TSetupForm::CreateDefaultPage() {
  auto* page = Named(new QWidget, "Default");
  NewLabel(page, "Label4", QStringLiteral("Directory"), msg::kSetupDestinationFolder, QRect(8, 0, 400, 20));
  edit1_ = Named(new QLineEdit(page), "Edit1");
  edit1_->setGeometry(8, 22, 400, 24);

  NewLabel(page, "Label3", QStringLiteral("Lingua"), msg::kSetupLanguage, QRect(8, 58, 290, 20));
  auto* languages = NewPanel(page, "Panel2", QRect(8, 80, 290, 240));
  NewPicture(languages, "Image1", "setup_language", QPoint(12, 12));
  struct Choice {
    const char* name;
    const char* caption;
    int language;
  };
  // Each language button carries its language number as its Tag. The captions are UTF-8 literals
  // and stay as written here, since radio buttons are never relabelled.
  const Choice choices[] = {{"RadioButton1", "Deutsch", kLanguageDeutsch},
                            {"RadioButton2", "English", kLanguageEnglish},
                            {"RadioButton3", "Espa\xC3\xB1ol", kLanguageEspanol},
                            {"RadioButton4", "Fran\xC3\xA7" "ais", kLanguageFrancais},
                            {"RadioButton5", "Italiano", kLanguageItaliano}};
  // Rows start at y 16 and step by 30: 16, 46, 76, 106 and 136. The fifth button therefore ends at
  // 160, inside the 240-high panel.
  int y = 16;
  for (const Choice& choice : choices) {
    auto* button = Named(new QRadioButton(QString::fromUtf8(choice.caption), languages), choice.name);
    SetTag(*button, choice.language);
    button->setGeometry(128, y, 150, 24);
    SetTextColour(*button, 0xFFFFFF);
    // languageButtons_ keeps the creation order, and ConnectHandlers connects each button to
    // RadioButton1Click.
    languageButtons_.push_back(button);
    y += 30;
  }

  NewLabel(page, "Label15", QStringLiteral("Opzioni"), msg::kSetupOptions, QRect(314, 58, 300, 20));
  // The options page is at index 0 and the folder page at index 1; Button3Click and Button4Click
  // switch between them by these indices.
  notebook2_ = Named(new QStackedWidget(page), "Notebook2");
  notebook2_->setGeometry(314, 80, 306, 240);
  notebook2_->addWidget(CreateOptionsPage());
  notebook2_->addWidget(CreateFolderPage());
  return page;
}

QWidget* TSetupForm::CreateOptionsPage() {
  // The page is parentless and has an empty rectangle: the stacked widget takes ownership and sets
  // its size. Its name matches the index it is added at.
  auto* page = NewPanel(nullptr, "0", QRect());
  // With an empty design text, each tagged label stays blank until the catalogue fills it.
  NewLabel(page, "Label18", QString(), msg::kSetupOptionsHeading, QRect(8, 6, 290, 20));
  NewLabel(page, "Label6", QString(), msg::kSetupSpaceRequired, QRect(8, 36, 180, 20));
  needspace_ = NewLabel(page, "needspace", QString(), 0, QRect(190, 36, 110, 20));
  NewLabel(page, "Label7", QString(), msg::kSetupSpaceFree, QRect(8, 60, 180, 20));
  freespace_ = NewLabel(page, "freespace", QString(), 0, QRect(190, 60, 110, 20));
  vxd_ = Named(new QCheckBox(page), "VxD");
  vxd_->setGeometry(8, 96, 20, 20);
  // The box starts checked, so RegisterDriver is true in the install request unless the user
  // clears it.
  vxd_->setChecked(true);
  NewLabel(page, "Label14", QString(), msg::kSetupResidentDriver, QRect(30, 96, 270, 40));
  // This button is kept in no member: ConnectHandlers finds it as Button5 and connects it to
  // Button3Click, which shows the folder page.
  NewButton(page, "Button5", QString(), msg::kSetupChooseFolder, QRect(8, 200, 180, 28));
  return page;
}

QWidget* TSetupForm::CreateFolderPage() {
  auto* page = NewPanel(nullptr, "1", QRect());
  NewLabel(page, "Label17", QString(), msg::kSetupDestinationFolder, QRect(8, 4, 290, 20));
  NewLabel(page, "Label5", QStringLiteral("Drives"), 0, QRect(8, 28, 50, 22));
  driveComboBox1_ = Named(new QComboBox(page), "DriveComboBox1");
  driveComboBox1_->setGeometry(60, 28, 238, 24);
  // Its directoryChanged signal fills Edit1 through DirectoryListBox1Click, and the combo box
  // above sets the mount point it lists.
  directoryListBox1_ = Named(new DirectoryListBox(page), "DirectoryListBox1");
  directoryListBox1_->setGeometry(8, 56, 290, 144);
  // ConnectHandlers finds this button as Button4 and connects it to Button4Click, which goes back
  // to the options page.
  NewButton(page, "Button4", QStringLiteral("<< Indietro"), msg::kSetupBack, QRect(8, 206, 120, 28));
  return page;
}

QWidget* TSetupForm::CreateBitmapPage() {
  auto* page = Named(new QWidget, "bitmap");
  NewPicture(page, "Image2", "setup_info", QPoint(8, 24));
  NewLabel(page, "Label12", QString(), msg::kSetupSubtitle, QRect(264, 0, 356, 22));
  memo1_ = Named(new QTextEdit(page), "Memo1");
  memo1_->setGeometry(264, 24, 356, 300);
  memo1_->setReadOnly(true);
  // This design text stays until something else is written into Memo1.
  memo1_->setPlainText(QStringLiteral("Insert DISK2"));
  return page;
}

}  // namespace kv
