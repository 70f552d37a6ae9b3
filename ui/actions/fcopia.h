#pragma once

#include <QDialog>
#include <string>

#include "actions/entry_action.h"
#include "ui/actions/action_services.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kv {

class FrameBox;
class ReportList;
class StepBar;

// Tfcopia: the window in which one action runs over the whole report. Once
// shown, its first timer tick does the whole job: entry by entry, with the
// path and the step on display, the progress bar advancing and pending events
// let through once per entry, so that Button1 can cancel and the animation
// goes on. It then closes with 1 (ran to the end) or 2 (cancelled). The
// window has no close box: only Button1 stops the action.
class Tfcopia : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kModalDone = 1;
  static constexpr int kModalCancelled = 2;
  static constexpr int kTimerMilliseconds = 100;

  Tfcopia(const ActionServices& services, ReportList& report, QWidget* parent = nullptr);

  // Set before the window is shown: the action (0 copy ... 4 clean) and, for
  // copy and move, the destination folder ending with "/".
  void setAction(InfectedFileAction action) { action_ = action; }
  void setDestination(std::string folder) { destination_ = std::move(folder); }

  InfectedFileAction action() const { return action_; }
  bool CancelRequested() const { return cancel_; }

  QLabel* azionelabel() const { return azionelabel_; }
  QLabel* Targetlabel() const { return targetlabel_; }
  StepBar* StepBar1() const { return stepBar1_; }
  QPushButton* Button1() const { return button1_; }
  FrameBox* PaintBox1() const { return paintBox1_; }

  // The whole action, run once from the first timer tick.
  void Timer1Timer();
  // One step of the shared animation.
  void Timer2Timer();
  // Asks the action to stop before the next entry.
  void Button1Click();

 signals:
  // Entry `index` of the report is done; the progress bar shows it.
  void EntryDone(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape must not end the window while the action runs.
  void reject() override;

 private:
  void ShowStep(InfectedFileAction step);

  ActionServices services_;
  ReportList& report_;
  InfectedFileAction action_ = InfectedFileAction::Copy;
  std::string destination_;
  bool cancel_ = false;
  bool started_ = false;
  bool finished_ = false;

  FrameBox* paintBox1_ = nullptr;
  QLabel* azionelabel_ = nullptr;
  QLabel* targetlabel_ = nullptr;
  StepBar* stepBar1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* timer2_ = nullptr;
};

// The catalogue message that names an action: the action list's text.
MessageNumber ActionMessage(InfectedFileAction action);

}  // namespace kv
