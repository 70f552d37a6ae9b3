#include "ui/actions/start_action.h"

#include <QDir>

#include "ui/actions/fcopia.h"
#include "ui/actions/form_dettagli.h"
#include "controls/stepbar/step_bar.h"
#include "report/report_list.h"

namespace kv {

namespace {

bool NeedsDestination(InfectedFileAction action) {
  return action == InfectedFileAction::Copy || action == InfectedFileAction::Move;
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

  Tfcopia window(services, report, parent);
  window.setAction(chosen);
  window.setDestination(destination);
  window.StepBar1()->setMax(static_cast<int>(report.size()) - 1);
  window.StepBar1()->setProgress(0);
  window.setWindowTitle(actionText);
  return services.RunModal(window);
}

}  // namespace kv
