/*
 * Builds the action window and runs one infected file action over the report inside a timer slot.
 * The constructor lays out the widgets and starts the animation timer at once. The first show
 * starts the single-shot action timer. Timer1Timer hands RunInfectedFileAction hooks that show the
 * path and step, advance the progress bar, pump events and read cancel_, which Button1Click sets.
 * When the run returns, finished_ lets a close through and the dialog ends with 1 or 2.
 */
#include "ui/actions/fcopia.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "actions/action_run.h"
#include "ui/actions/frame_box.h"
#include "catalogue/message_numbers.h"
#include "controls/stepbar/step_bar.h"

namespace kv {

namespace {

// The order follows the action values 0 to 4, because ActionMessage indexes this array by the
// value. at() throws std::out_of_range for any other value.
constexpr std::array<MessageNumber, kInfectedFileActionCount> kActionMessages = {
    msg::kActionCopy, msg::kActionMove, msg::kActionDelete, msg::kActionRename, msg::kActionClean};

constexpr int kFrameSize = 64;

}  // namespace

MessageNumber ActionMessage(InfectedFileAction action) { return kActionMessages.at(static_cast<std::size_t>(action)); }

// CustomizeWindowHint with only the title and minimize hints leaves the window without a close
// box.
Tfcopia::Tfcopia(const ActionServices& services, ReportList& report, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint),
      services_(services),
      report_(report) {
  setObjectName("fcopia");
  setWindowTitle(QStringLiteral("Azione su files infetti"));

  paintBox1_ = new FrameBox(this);
  paintBox1_->setFixedSize(kFrameSize, kFrameSize);
  azionelabel_ = new QLabel(this);
  auto* panel1 = new QFrame(this);
  panel1->setFrameShape(QFrame::Panel);
  panel1->setFrameShadow(QFrame::Sunken);
  targetlabel_ = new QLabel(panel1);
  targetlabel_->setTextFormat(Qt::PlainText);
  // A long path must not stretch the window.
  targetlabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* panelLayout = new QHBoxLayout(panel1);
  panelLayout->setContentsMargins(4, 2, 4, 2);
  panelLayout->addWidget(targetlabel_);
  stepBar1_ = new StepBar(this);
  stepBar1_->setMinimumHeight(20);
  button1_ = new QPushButton(QStringLiteral("&Annulla"), this);
  button1_->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(paintBox1_);
  top->addWidget(azionelabel_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(button1_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(panel1);
  layout->addWidget(stepBar1_);
  layout->addLayout(bottom);
  resize(420, 200);

  connect(button1_, &QPushButton::clicked, this, &Tfcopia::Button1Click);

  // The action runs once, from the first tick after the window is shown.
  timer1_ = new QTimer(this);
  timer1_->setInterval(kTimerMilliseconds);
  timer1_->setSingleShot(true);
  connect(timer1_, &QTimer::timeout, this, &Tfcopia::Timer1Timer);

  timer2_ = new QTimer(this);
  timer2_->setInterval(kTimerMilliseconds);
  connect(timer2_, &QTimer::timeout, this, &Tfcopia::Timer2Timer);
  // The animation runs from construction, before the window is shown. It advances the counter that
  // all windows share.
  timer2_->start();
}

void Tfcopia::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!started_) {
    started_ = true;
    // A window shown again, for example after a minimize, gets another showEvent. started_ keeps
    // the action from starting twice.
    timer1_->start();
  }
}

void Tfcopia::Timer1Timer() {
  timer1_->stop();

  ActionRequest request;
  request.Action = action_;
  request.DestinationFolder = destination_;
  request.ProgramFolder = services_.ProgramFolder;
  request.CleanerTimeout = services_.CleanerTimeout;

  ActionHooks hooks;
  // The run calls Pump, which handles pending events inside this slot: Button1 clicks, animation
  // ticks and repaints. This is why closeEvent and reject must not end the dialog meanwhile.
  hooks.Pump = [] { QCoreApplication::processEvents(); };
  hooks.CancelRequested = [this] { return cancel_; };
  hooks.ShowTarget = [this](const std::string& path) { targetlabel_->setText(QString::fromStdString(path)); };
  hooks.ShowStep = [this](InfectedFileAction step) { ShowStep(step); };
  hooks.EntryDone = [this](std::size_t index) {
    stepBar1_->setProgress(static_cast<int>(index));
    emit EntryDone(static_cast<int>(index));
  };

  // Blocks until every entry has been handled or the cancel was seen.
  const ActionRunEnd end = RunInfectedFileAction(report_, request, services_.Driver, hooks);
  finished_ = true;
  timer2_->stop();
  // Any end other than Cancelled counts as done.
  done(end == ActionRunEnd::Cancelled ? kModalCancelled : kModalDone);
}

void Tfcopia::Timer2Timer() { paintBox1_->setFrame(ActionAnimation::FramePicture(services_.Animation.Tick())); }

void Tfcopia::Button1Click() {
  // After the first click, later clicks do nothing. The run reads cancel_ through the
  // CancelRequested hook.
  button1_->setEnabled(false);
  cancel_ = true;
}

void Tfcopia::ShowStep(InfectedFileAction step) {
  azionelabel_->setText(QString::fromStdString(services_.MessageText(ActionMessage(step))));
}

void Tfcopia::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
  } else {
    // Ignoring the event keeps the window open until the run has set finished_.
    event->ignore();
  }
}

// Does nothing, so Escape never ends the window; only done() in Timer1Timer does.
void Tfcopia::reject() {}

}  // namespace kv
