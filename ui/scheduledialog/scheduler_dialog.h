#pragma once
// TForm2, the scheduler dialog: the user picks the day (of the month, a
// weekday, or every day), the month (or every month), the hour and the
// minute of the scheduled scan, and OK stores them in section "Timer" of the
// settings file. The main window reads them back with LoadScanSchedule.
//
// OK converts both number fields before writing anything: a field that does
// not hold a whole number shows the conversion error and leaves the dialog
// open with the stored schedule untouched, so a schedule is never stored half
// new and half old. A settings file that cannot be written shows its error
// the same way.

#include <QDialog>
#include <functional>
#include <string>

#include "catalogue/catalogue_record.h"
#include "ui/scheduledialog/modal_result.h"
#include "session/schedule/scan_schedule.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class UpDown;

// What the dialog is given by the main window.
struct SchedulerDialogServices {
  std::string SettingsFile;  // KARVELON.INI
  // The display text (UTF-8) of a catalogue message.
  std::function<std::string(MessageNumber)> MessageText;
  // Bits per pixel of the screen: the background picture needs 16 or more.
  int ColourDepth = 32;
  // The program's picture of a name ("365"); empty: the Qt resource
  // :/bitmaps/<name>.png.
  std::function<QPixmap(const QString& name)> LoadPicture;
  // The application's error box; empty: a message box.
  std::function<void(const std::string& text)> ShowError;
  // Shows a dialog modally and returns its result; empty: QDialog::exec.
  std::function<int(QDialog& dialog)> RunModal;
};

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(SchedulerDialogServices services, QWidget* parent = nullptr);

  // Shows a stored schedule: the lists at its items (an item outside a list
  // leaves that list without a choice), the fields at its hour and minute.
  void Preset(const ScanSchedule& schedule);

  // The day list's choice changed (a click by the user).
  void ComboBox1Click();
  // OK: stores the schedule and ends with kModalOk, or shows why not.
  void Button2Click();
  // Cancel: ends with kModalCancel and stores nothing.
  void Button1Click();

  QComboBox* ComboBox1() const { return comboBox1_; }
  QComboBox* ComboBox2() const { return comboBox2_; }
  QLineEdit* Edit1() const { return edit1_; }
  QLineEdit* Edit2() const { return edit2_; }
  UpDown* UpDown1() const { return upDown1_; }
  UpDown* UpDown2() const { return upDown2_; }
  QCheckBox* UpdateFirst() const { return updateFirst_; }
  QLabel* Image1() const { return image1_; }

  // Escape gives the cancel result.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void CreateControls();
  QString Text(MessageNumber number) const;
  void ShowError(const std::string& text);
  std::string ConversionError(const QLineEdit& field) const;

  SchedulerDialogServices services_;
  QLabel* image1_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label5_ = nullptr;
  QComboBox* comboBox1_ = nullptr;
  QComboBox* comboBox2_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  QLineEdit* edit2_ = nullptr;
  UpDown* upDown1_ = nullptr;
  UpDown* upDown2_ = nullptr;
  QCheckBox* updateFirst_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
};

// The schedule toggle (SpeedButton6, Attivatimer1) going down: shows the
// dialog preset with the stored schedule. On OK the main window's `schedule`
// takes the stored values (Fired cleared) and the result is true, the toggle
// staying down; on cancel nothing is stored or changed and the result is
// false, the toggle going back up.
bool ChooseScanSchedule(const SchedulerDialogServices& services, ScanSchedule& schedule,
                        QWidget* parent = nullptr);

}  // namespace kv
