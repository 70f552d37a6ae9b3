/*
 * Builds and runs the scheduler dialog. The constructor lays out controls at fixed positions, then
 * FormCreate fills captions and lists with catalogue text through services_.MessageText, and
 * Preset shows a stored schedule. OK parses both number fields and writes the whole schedule with
 * WriteScanSchedule before it ends with kModalOk; Cancel and Escape end with kModalCancel.
 * ChooseScanSchedule ties these together: it loads the stored schedule, presets the dialog, runs
 * it, and after OK reloads the caller's schedule from the settings file.
 */
#include "ui/scheduledialog/scheduler_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "catalogue/message_numbers.h"
#include "ui/scheduledialog/up_down.h"
#include "platform/profile/profile_number.h"

namespace kv {

namespace {

// The dialog has a fixed client size, and the background picture in image1_ covers exactly that
// area.
constexpr int kClientWidth = 215;
constexpr int kClientHeight = 246;
constexpr int kLastDayOfMonth = 31;
constexpr int kFullColourDepth = 16;

// The field's text as the whole number it holds, with the rules the settings
// file reads it back with; nullopt when it holds none.
std::optional<std::int32_t> WholeNumber(const QLineEdit& field) {
  // Spaces around the number are trimmed first, so " 7 " reads as 7.
  return ParseProfileInteger(field.text().trimmed().toStdString());
}

}  // namespace

TForm2::TForm2(SchedulerDialogServices services, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), services_(std::move(services)) {
  setObjectName("Form2");
  setFixedSize(kClientWidth, kClientHeight);
  // FormCreate sets texts and items on the widgets CreateControls makes, so it must run second;
  // the other way round it would use null pointers.
  CreateControls();
  FormCreate();
}

void TForm2::CreateControls() {
  image1_ = new QLabel(this);
  image1_->setObjectName("Image1");
  image1_->setScaledContents(true);
  image1_->setGeometry(0, 0, kClientWidth, kClientHeight);

  label5_ = new QLabel(QStringLiteral("Timer"), this);
  label5_->setObjectName("Label5");
  QFont timerFont(QStringLiteral("Courier New"));
  timerFont.setBold(true);
  timerFont.setPixelSize(16);
  label5_->setFont(timerFont);
  label5_->setGeometry(8, 6, 200, 20);

  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label1_->setGeometry(8, 40, 70, 21);
  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  comboBox1_->setGeometry(80, 40, 127, 21);

  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  label2_->setGeometry(8, 72, 70, 21);
  comboBox2_ = new QComboBox(this);
  comboBox2_->setObjectName("ComboBox2");
  comboBox2_->setGeometry(80, 72, 127, 21);

  label3_ = new QLabel(this);
  label3_->setObjectName("Label3");
  label3_->setGeometry(8, 112, 70, 21);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setGeometry(80, 112, 41, 21);
  // Hours run from 1 to 24 and wrap, so a step up from 24 gives 1; minutes run from 0 to 59, so a
  // step up from 59 gives 0.
  upDown1_ = new UpDown(*edit1_, 1, 24, true, this);
  upDown1_->setObjectName("UpDown1");
  upDown1_->setGeometry(121, 112, 16, 21);
  upDown1_->SetPosition(1);

  label4_ = new QLabel(this);
  label4_->setObjectName("Label4");
  label4_->setGeometry(8, 144, 70, 21);
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  edit2_->setGeometry(80, 144, 41, 21);
  upDown2_ = new UpDown(*edit2_, 0, 59, true, this);
  upDown2_->setObjectName("UpDown2");
  upDown2_->setGeometry(121, 144, 16, 21);
  upDown2_->SetPosition(0);

  updateFirst_ = new QCheckBox(this);
  updateFirst_->setObjectName("UpdateFirst");
  updateFirst_->setGeometry(8, 172, 205, 21);

  button1_ = new QPushButton(this);
  button1_->setObjectName("Button1");
  button1_->setGeometry(24, 200, 75, 25);
  // Without auto-default, Cancel does not become the default button when it takes focus, so Enter
  // keeps meaning OK.
  button1_->setAutoDefault(false);
  button2_ = new QPushButton(this);
  button2_->setObjectName("Button2");
  button2_->setGeometry(116, 200, 75, 25);
  button2_->setDefault(true);  // Enter in a field gives OK

  // activated comes only from the user's choice, not from setCurrentIndex, so Preset and
  // FormCreate do not trigger the every-month rule.
  connect(comboBox1_, &QComboBox::activated, this, [this] { ComboBox1Click(); });
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm2::FormCreate() {
  setWindowTitle(Text(msg::kSchedulerCaption));
  label1_->setText(Text(msg::kSchedulerDay));

  comboBox1_->clear();
  // Items 0 to 30 are the days 1 to 31, so a stored Day of 0 shows "1". The messages from kSunday
  // to kEveryDay follow, in message-number order.
  for (int day = 1; day <= kLastDayOfMonth; ++day) comboBox1_->addItem(QString::number(day));
  for (MessageNumber item = msg::kSunday; item <= msg::kEveryDay; ++item) comboBox1_->addItem(Text(item));

  label2_->setText(Text(msg::kSchedulerMonth));
  comboBox2_->clear();
  for (MessageNumber item = msg::kJanuary; item <= msg::kEveryMonth; ++item) comboBox2_->addItem(Text(item));
  // A list starts without a choice; Qt would take the first item.
  comboBox1_->setCurrentIndex(kNothingChosen);
  comboBox2_->setCurrentIndex(kNothingChosen);

  label3_->setText(Text(msg::kSchedulerHour));
  label4_->setText(Text(msg::kSchedulerMinutes));
  updateFirst_->setText(Text(msg::kScheduleUpdateFirst));
  updateFirst_->setToolTip(Text(msg::kHintScheduleUpdateFirst));
  button1_->setText(Text(msg::kCancel));
  button2_->setText(Text(msg::kOk));

  // Below 16 bits per pixel image1_ gets no picture, and the dialog shows without a background.
  if (services_.ColourDepth >= kFullColourDepth) {
    const QString name = QStringLiteral("365");
    image1_->setPixmap(services_.LoadPicture ? services_.LoadPicture(name)
                                             : QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(name)));
  }
}

void TForm2::Preset(const ScanSchedule& schedule) {
  // A stored index of -1, or one at or past the list's item count, leaves that list without a
  // choice instead of letting Qt pick an item.
  const auto item = [](std::int32_t index, std::int32_t count) {
    return index >= 0 && index < count ? index : kNothingChosen;
  };
  comboBox1_->setCurrentIndex(item(schedule.Day, kDayItems));
  comboBox2_->setCurrentIndex(item(schedule.Month, kMonthItems));
  // The fields get the stored numbers as they are. The up-downs' positions are not set here, but
  // their next step starts from these numbers when they lie within range.
  edit1_->setText(QString::number(schedule.Hour));
  edit2_->setText(QString::number(schedule.Minute));
  updateFirst_->setChecked(schedule.UpdateFirst);
}

void TForm2::ComboBox1Click() {
  // Every day with no month chosen selects every month; a month that is already chosen stays.
  if (comboBox1_->currentIndex() == kEveryDayItem && comboBox2_->currentIndex() < 0) {
    comboBox2_->setCurrentIndex(kEveryMonthItem);
  }
}

void TForm2::Button2Click() {
  const std::optional<std::int32_t> hour = WholeNumber(*edit1_);
  // A field that fails returns before done() is called, so the dialog stays open and nothing is
  // written.
  if (!hour) return ShowError(ConversionError(*edit1_));
  const std::optional<std::int32_t> minute = WholeNumber(*edit2_);
  if (!minute) return ShowError(ConversionError(*edit2_));

  ScanSchedule chosen;
  // A list without a choice gives -1 as Day or Month.
  chosen.Day = comboBox1_->currentIndex();
  chosen.Month = comboBox2_->currentIndex();
  chosen.Hour = *hour;
  chosen.Minute = *minute;
  chosen.UpdateFirst = updateFirst_->isChecked();
  const WriteStatus written = WriteScanSchedule(ProfileFile(services_.SettingsFile), chosen);
  // A failed write shows the catalogue's message, a newline and the write status's own message;
  // the dialog stays open.
  if (!written.Ok()) return ShowError(Text(msg::kFileNotWritten).toStdString() + "\n" + written.Message());
  done(kModalOk);
}

void TForm2::Button1Click() { done(kModalCancel); }

void TForm2::reject() { done(kModalCancel); }

void TForm2::showEvent(QShowEvent* event) {
  // The frame, not just the client area, is centred in the available area of the screen the dialog
  // is on, before Qt shows it.
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  QDialog::showEvent(event);
}

QString TForm2::Text(MessageNumber number) const {
  // Without MessageText every caption and list text is empty.
  return services_.MessageText ? QString::fromStdString(services_.MessageText(number)) : QString();
}

// The field's text in quotes, then why it is no number. Appended piece by
// piece, as GCC 12's release build warns falsely (-Wrestrict) about the same
// text made by concatenation.
std::string TForm2::ConversionError(const QLineEdit& field) const {
  std::string error = "'";
  error += field.text().toStdString();
  error += "' ";
  error += Text(msg::kNotAWholeNumber).toStdString();
  return error;
}

void TForm2::ShowError(const std::string& text) {
  if (services_.ShowError) {
    services_.ShowError(text);
  } else {
    QMessageBox::critical(this, QString(), QString::fromStdString(text));
  }
}

bool ChooseScanSchedule(const SchedulerDialogServices& services, ScanSchedule& schedule, QWidget* parent) {
  const ProfileFile settings(services.SettingsFile);
  ScanSchedule stored;
  LoadScanSchedule(stored, settings);

  TForm2 dialog(services, parent);
  dialog.Preset(stored);
  // The RunModal hook lets tests answer the dialog without showing it.
  const int result = services.RunModal ? services.RunModal(dialog) : dialog.exec();
  if (result != kModalOk) return false;

  // After OK the caller's schedule is read back from the file, so it holds exactly what
  // Button2Click wrote, read by the same loader the main window uses.
  LoadScanSchedule(schedule, settings);
  return true;
}

}  // namespace kv
