/*
 * Builds the findings window as a state line over a list and a Close button, and merges the
 * scanner's findings with those the window was told of. Show refills both on each call and brings
 * the window forward, so calling it on an open window refreshes it in place.
 */
#include "ui/mainwindow/resident_findings_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/message_numbers.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/new_controls.h"

namespace kv {

ResidentFindingsDialog::ResidentFindingsDialog(DisplayText text, QWidget* parent)
    : QDialog(parent), text_(std::move(text)) {
  setObjectName("ResidentFindingsDialog");
  setWindowTitle(text_(msg::kResidentFindingsButton));
  state_ = Named(new QLabel(this), "ResidentFindingsState");
  state_->setWordWrap(true);
  list_ = Named(new QListWidget(this), "ResidentFindingsList");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(560, 300);
}

void ResidentFindingsDialog::Show(bool running, const std::vector<ReportedFinding>& findings) {
  // Running is tested first: when the scanner did not answer, the line says so even if told
  // findings fill the list.
  state_->setText(text_(!running             ? msg::kResidentFindingsNotRunning
                        : findings.empty()   ? msg::kResidentFindingsNone
                                             : msg::kResidentFindingsLatest));
  list_->clear();
  for (const ReportedFinding& finding : findings) {
    list_->addItem(DisplayPath(finding.Path) + QStringLiteral("   ") + QString::fromStdString(finding.Signature));
  }
  // An empty list is hidden, leaving only the state line.
  list_->setVisible(!findings.empty());
  show();
  raise();
  activateWindow();
}

std::vector<ReportedFinding> MergedFindings(std::vector<ReportedFinding> scanners,
                                            const std::vector<ReportedFinding>& told) {
  for (const ReportedFinding& finding : told) {
    // Each told finding is compared with the growing result, so one repeated within told is added
    // only once, while repeats already inside scanners stay as they are.
    if (std::ranges::find(scanners, finding) == scanners.end()) scanners.push_back(finding);
  }
  return scanners;
}

}  // namespace kv
