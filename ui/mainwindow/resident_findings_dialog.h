#pragma once
// The small window of the resident scanner's latest findings, opened from the
// Report page: a line that says whether the scanner answered, and the list of
// findings (the scanner's own, then those the window was told of that the
// scanner no longer lists).

#include <QDialog>
#include <vector>

#include "platform/driverlink/resident_findings.h"
#include "ui/mainwindow/window_texts.h"

class QLabel;
class QListWidget;

namespace kv {

class ResidentFindingsDialog : public QDialog {
  Q_OBJECT

 public:
  ResidentFindingsDialog(DisplayText text, QWidget* parent);

  // `running` false: the scanner did not answer, and `findings` are only
  // those the window was told of.
  void Show(bool running, const std::vector<ReportedFinding>& findings);

 private:
  DisplayText text_;
  QLabel* state_ = nullptr;
  QListWidget* list_ = nullptr;
};

// The scanner's findings, then those of `told` that are not among them yet.
std::vector<ReportedFinding> MergedFindings(std::vector<ReportedFinding> scanners,
                                            const std::vector<ReportedFinding>& told);

}  // namespace kv
