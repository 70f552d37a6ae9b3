#include "ui/mainwindow/update_notebook_page.h"

#include <QAbstractEventDispatcher>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "catalogue/cp1252.h"
#include "controls/picturebox/picture_box.h"
#include "controls/stepbar/step_bar.h"
#include "ui/mainwindow/new_controls.h"
#include "update/upgrade/update_settings.h"
#include "update/upgrade/upgrade_texts.h"

namespace kv {

namespace {

// A line from the server or the support file as the memo shows it: the
// code page's text in Unicode, with control characters (a lone LF would break
// the line in two) shown as "?".
QString DisplayLine(const std::string& line) {
  std::string printable = line;
  for (char& c : printable) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) c = '?';
  }
  return QString::fromStdString(Cp1252ToUtf8(printable));
}

// The lines of a text whose lines end with CR LF, LF or CR.
QStringList DisplayLines(const std::string& text) {
  QStringList lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(DisplayLine(text.substr(start, end - start)));
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

UpdateNotebookPage::UpdateNotebookPage(const PageServices& services, const UpdatePublicKey& updateKey,
                                       QWidget* parent)
    : QWidget(parent), services_(services), updateKey_(updateKey) {
  setObjectName("update");
  namespace text = upgrade_text;
  const auto design = [](const UpgradeText& text) { return QString::fromLatin1(text.English); };
  image12_ = Named(new PictureBox(PictureBox::Placement::Stretched, this), "image12");
  label8_ = NewLabel("Label8", design(text::kTitle), text::kTitle.Number, image12_);
  label8_->setFont(DesignFont("Arial", 20, true, QFont::SansSerif));
  label9_ = NewLabel("Label9", design(text::kStatus), text::kStatus.Number, image12_);
  ftpConnection_ = NewLabel("ftpConnection", design(text::kDisconnected), text::kDisconnected.Number, image12_);
  label16_ = NewLabel("Label16", design(text::kKilobytes), text::kKilobytes.Number, image12_);
  ftpsizelabel_ = NewLabel("ftpsizelabel", "0", 0, image12_);
  progressbar1_ = Named(new StepBar(image12_), "progressbar1");
  progressbar1_->setFixedHeight(20);
  closebtn_ = NewButton("Closebtn", design(text::kClose), text::kClose.Number, image12_);
  closebtn_->setEnabled(false);
  connectBTN_ = NewButton("ConnectBTN", design(text::kConnect), text::kConnect.Number, image12_);

  shape6_ = Named(new QWidget(image12_), "Shape6");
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
  state->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(connectBTN_);
  buttons->addWidget(closebtn_);
  buttons->addStretch(1);
  auto* content = new QVBoxLayout(image12_);
  content->addWidget(label8_);
  content->addLayout(state);
  content->addWidget(progressbar1_);
  content->addWidget(shape6_, 1);
  content->addStretch(0);
  content->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image12_);

  connect(connectBTN_, &QPushButton::clicked, this, &UpdateNotebookPage::ConnectBTNClick);
  connect(closebtn_, &QPushButton::clicked, this, &UpdateNotebookPage::ClosebtnClick);
}

void UpdateNotebookPage::SetBackground(const QPixmap& picture) { image12_->SetPicture(picture); }

void UpdateNotebookPage::ConnectBTNClick() {
  // Nothing starts under other long work (a scan or an action below it on
  // the stack would stand still until the whole upgrade had ended), and a
  // second click cannot start a second run.
  if (upgrade_.Running() || services_.Busy.IsBusy()) return;
  const BusyState::Scope updating = services_.Busy.Enter(BusyState::Work::Update);
  stopRequested_ = false;
  UpgradeSetup setup;
  setup.Settings = LoadUpdateSettings(services_.SettingsFile);
  setup.ProgramFolder = services_.ProgramFolder;
  setup.PublicKey = updateKey_;
  setup.Texts = [&catalogue = services_.Catalogue](MessageNumber number) { return catalogue.GetMessageText(number); };
  upgrade_.ConnectBTNClick(setup);
  // A run that never logged in has put its reason into the memo: it is shown
  // rather than left in a hidden control.
  ShowMemo();
}

void UpdateNotebookPage::ClosebtnClick() { upgrade_.ClosebtnClick(); }

void UpdateNotebookPage::StopRun() {
  if (!upgrade_.Running()) return;
  stopRequested_ = true;
  upgrade_.ClosebtnClick();
}

void UpdateNotebookPage::SetConnectEnabled(bool enabled) { connectBTN_->setEnabled(enabled); }

void UpdateNotebookPage::SetCloseEnabled(bool enabled) { closebtn_->setEnabled(enabled); }

void UpdateNotebookPage::SetConnectionText(const std::string& text) {
  ftpConnection_->setText(QString::fromStdString(Cp1252ToUtf8(text)));
}

void UpdateNotebookPage::SetSizeText(const std::string& text) {
  ftpsizelabel_->setText(QString::fromStdString(Cp1252ToUtf8(text)));
}

void UpdateNotebookPage::ShowMemo() { shape6_->show(); }

void UpdateNotebookPage::ClearMemo() { memo6_->clear(); }

void UpdateNotebookPage::AddMemoLine(const std::string& line) { memo6_->appendPlainText(DisplayLine(line)); }

void UpdateNotebookPage::SetMemoText(const std::string& text) {
  memo6_->setPlainText(DisplayLines(text).join(QLatin1Char('\n')));
}

void UpdateNotebookPage::SetBarMax(int max) { progressbar1_->setMax(max); }

void UpdateNotebookPage::SetBarProgress(int progress) { progressbar1_->setProgress(progress); }

void UpdateNotebookPage::ShowErrorBox(const std::string& text, const std::string& caption) {
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Cp1252ToUtf8(caption)),
                  QString::fromStdString(Cp1252ToUtf8(text)), QMessageBox::Ok, this);
  box.setObjectName(kSetupErrorBox);
  services_.Interaction.RunModal(box);
}

bool UpdateNotebookPage::ProcessEvents() {
  // While the window closes, every wait of the run ends at once.
  if (stopRequested_) upgrade_.ClosebtnClick();
  // As QCoreApplication::processEvents(), but telling whether anything was
  // handled: the network wait then looks again at once instead of sleeping.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  return dispatcher ? dispatcher->processEvents(QEventLoop::AllEvents) : false;
}

}  // namespace kv
