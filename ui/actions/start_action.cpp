/*
 * Checks the action number and gathers what the action needs before anything runs. Copy and move
 * take a destination from TFormDettagli, which opens in the home folder. Delete asks for
 * confirmation when FilesToActUpon counts any files. Then the action window runs. Every window
 * goes through services.RunModal, and the action window's result is returned unchanged.
 */
#include "ui/actions/start_action.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>

#include "actions/action_run.h"
#include "catalogue/message_numbers.h"
#include "ui/actions/fcopia.h"
#include "ui/actions/form_dettagli.h"
#include "controls/stepbar/step_bar.h"
#include "report/report_list.h"

namespace kv {

namespace {

bool NeedsDestination(InfectedFileAction action) {
  return action == InfectedFileAction::Copy || action == InfectedFileAction::Move;
}

// A delete cannot be taken back: asked once, with the number of files, before
// anything goes. True when the user agreed.
bool ConfirmDelete(std::size_t files, const QString& actionText, const ActionServices& services, QWidget* parent) {
  const QString question =
      QString::fromStdString(services.MessageText(msg::kDeleteQuestion)).replace(QStringLiteral("%1"), QString::number(files));
  QMessageBox box(QMessageBox::Warning, actionText, question, QMessageBox::Ok | QMessageBox::Cancel, parent);
  box.setObjectName("DeleteQuestion");
  // Cancel is the default button, so Enter alone does not delete.
  box.setDefaultButton(QMessageBox::Cancel);
  box.button(QMessageBox::Ok)->setText(QString::fromStdString(services.MessageText(msg::kOk)));
  box.button(QMessageBox::Cancel)->setText(QString::fromStdString(services.MessageText(msg::kCancel)));
  // Only OK counts as agreement; closing the box is a refusal.
  return services.RunModal(box) == QMessageBox::Ok;
}

}  // namespace

int StartInfectedFileAction(int action, const QString& actionText, ReportList& report,
                            const ActionServices& services, QWidget* parent) {
  if (action < 0 || action >= kInfectedFileActionCount) return kActionNotStarted;
  const auto chosen = static_cast<InfectedFileAction>(action);

  std::string destination;
  if (NeedsDestination(chosen)) {
    TFormDettagli dialog(services.MessageText, services.Drives, QDir::homePath(), parent);
    dialog.setWindowTitle(actionText);
    if (services.RunModal(dialog) != TFormDettagli::kModalOk) return kActionNotStarted;
    destination = dialog.DestinationFolder();
  }
  if (chosen == InfectedFileAction::Delete) {
    const std::size_t files = FilesToActUpon(report, chosen);
    // When there are no files, nothing is asked and the action window still runs.
    if (files > 0 && !ConfirmDelete(files, actionText, services, parent)) return kActionNotStarted;
  }

  Tfcopia window(services, report, parent);
  window.setAction(chosen);
  window.setDestination(destination);
  // The bar runs from 0 to the last entry index, matching the index each finished entry sets. An
  // empty report gives a maximum of -1.
  window.StepBar1()->setMax(static_cast<int>(report.size()) - 1);
  window.StepBar1()->setProgress(0);
  window.setWindowTitle(actionText);
  // Tfcopia ends with 1 or 2, the same values as kActionDone and kActionCancelled.
  return services.RunModal(window);
}

}  // namespace kv
