#pragma once
// The Report page (tab 1) and the report menu's commands. The page is Memo1,
// the ReportListBox: one item per report entry, each drawn from its entry.
// The commands save the report as a log now, open a log file in a viewer,
// open the enlarged report window (from whose action list an action on the
// infected files starts) and print the report. Below the list, a button
// asks the system's resident scanner for its latest findings.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/driverlink/driver_link.h"
#include "platform/files/whole_file.h"
#include "report/report_list.h"
#include "report/report_text.h"
#include "ui/actions/action_animation.h"
#include "ui/logviewer/log_viewer.h"
#include "ui/mainwindow/page_services.h"
#include "ui/mainwindow/resident_findings_dialog.h"
#include "ui/residentwatch/resident_status_query.h"
#include "ui/reportdrawing/report_drawing.h"

class QAction;
class QPushButton;

namespace kv {

class TimgLBox;

// What the report page draws and acts on, besides the page services.
struct ReportPageSources {
  ReportList& Report;
  const StatusWords& Words;
  const ReportStrips& Strips;
  QAction* SalvaReport1 = nullptr;      // check mark: save the report after each command run
  QAction* Allargafinestra1 = nullptr;  // disabled while the enlarged report is open
  DriverLink Driver;                    // the resident scanner, told to hold off during an action
  std::function<std::vector<std::string>()> Drives;  // offered as destinations of copy and move
  std::string ResidentSocket;  // the system's resident scanner, asked for its findings; empty: none
};

class ReportPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHorizontalExtent = 1024;
  static constexpr std::size_t kMaxToldFindings = 100;

  ReportPage(const PageServices& services, ReportPageSources sources, QWidget* parent = nullptr);

  TimgLBox* Memo1() const { return memo1_; }
  // The open enlarged report window, if any.
  TForm4* EnlargedReport() const { return enlargedReport_; }

  // SaveDialog1's file name: the log written after a command run; at start
  // the settings' log file name, which OpenDialog2 offers too.
  const std::string& LogFileName() const { return saveDialog1FileName_; }
  void SetLogFileName(const std::string& fileName);

  void SetBackground(const QPixmap& picture);
  void ReleasePictures();
  // Memo1's items go; the report itself is the window's to clear.
  void EmptyReportBox();
  // Both views of the report draw again.
  void RepaintViews();

  // Returns whether the whole report was written as the log.
  bool SalvaReport1Click();
  // A log of the report that could not be written, after SalvaReport1 or a
  // scan run: the error box names the file and the system's reason.
  void LogNotWritten(const WriteStatus& failure);
  void VisualizzaLogfile1Click();
  void Allargafinestra1Click();
  void Stampa1Click();
  // After a scan's question: opens the enlarged report, or brings it to the
  // front when it is open, showing the report from line `runFirstLine` (the
  // header of the run that asked) on.
  void OpenOrRaiseEnlargedReport(std::size_t runFirstLine);

  // Runs an action on the infected files of the report; both views of the
  // report repaint afterwards. Returns what StartInfectedFileAction came to.
  int InfectedFileAction(int action, const QString& actionText);

  // A finding the resident scanner told the window of while it runs; the
  // findings window lists it even when the scanner has forgotten it.
  void AddResidentFinding(const QString& path, const QString& signature);
  // Asks the resident scanner for its findings; the findings window opens
  // once it answers or is given up on.
  void ResidentFindingsClick();
  ResidentFindingsDialog* ResidentFindings() const { return residentFindings_; }

 signals:
  // The enlarged report's action list asks for an action on the infected
  // files: the window decides whether it can start now.
  void ActionChosen(int action, const QString& actionText);

 private:
  void Memo1DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state);
  LogViewerServices ViewerServices();

  const PageServices& services_;
  ReportPageSources sources_;
  ReportDrawingSources drawing_;
  // The one animation of the report windows, and the one of the action windows.
  ViewerAnimation animation_;
  ActionAnimation actionAnimation_;
  QPointer<TForm4> enlargedReport_;
  std::string saveDialog1FileName_;  // SaveDialog1's file name
  std::string openDialog2FileName_;  // OpenDialog2's file name

  TimgLBox* memo1_ = nullptr;
  QPushButton* residentButton_ = nullptr;
  ResidentStatusQuery* residentQuery_ = nullptr;
  QPointer<ResidentFindingsDialog> residentFindings_;
  std::vector<ReportedFinding> toldFindings_;  // the latest kMaxToldFindings
};

}  // namespace kv
