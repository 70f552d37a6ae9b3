/*
 * Builds the Report page: a list box that draws each entry of the shared report, and a button that
 * asks the resident scanner for its state and findings. The list gets one item per report entry
 * through the report's entry-added callback. Its handlers save the report as a log, open a log in
 * the viewer, print the report, open or raise the enlarged view, and run actions on infected
 * files. The save and view dialogs each remember their own last file name, and both start from the
 * name set by SetLogFileName.
 */
#include "ui/mainwindow/report_page.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "report/log_file.h"
#include "ui/actions/start_action.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/new_controls.h"
#include "ui/mainwindow/report_printing.h"

namespace kv {
namespace {

constexpr int kReportItemHeight = 19;

// The log dialogs' filter. Log files are named in upper case by default, but
// the file system tells cases apart, so both spellings are offered.
const QStringList kLogFileFilters = {QStringLiteral("Logfile Karvelon (*.LOG *.log)"),
                                     QStringLiteral("Tutti i files (*)")};
// The save dialog appends this suffix when the typed name has none.
constexpr const char* kLogFileExtension = "LOG";

// Setup shared by the save and the view dialog. An empty name leaves the dialog's own starting
// selection; any other name is preselected in its display form.
void SetUpLogDialog(QFileDialog& dialog, const char* name, const std::string& fileName) {
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setNameFilters(kLogFileFilters);
  dialog.setDefaultSuffix(QString::fromLatin1(kLogFileExtension));
  if (!fileName.empty()) dialog.selectFile(DisplayPath(fileName));
}

}  // namespace

ReportPage::ReportPage(const PageServices& services, ReportPageSources sources, QWidget* parent)
    : QWidget(parent),
      services_(services),
      sources_(std::move(sources)),
      drawing_{sources_.Report, sources_.Words, sources_.Strips},
      animation_(services.LoadPicture) {
  setObjectName("Report");
  memo1_ = Named(new TimgLBox(this), "Memo1");
  memo1_->setTag(1);
  memo1_->setItemHeight(kReportItemHeight);
  memo1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetColours(*memo1_, QColor(kNavy), Qt::white);
  memo1_->setFont(DesignFont("MS Sans Serif", 11, true, QFont::SansSerif));
  memo1_->setOnDrawItem([this](TimgLBox& list, QPainter& canvas, int index, const QRect& rect,
                               QStyle::State state) { Memo1DrawItem(list, canvas, index, rect, state); });
  memo1_->setHorizontalExtent(kHorizontalExtent);
  // The text the list box asks of an item comes from its report entry through ReportEntrySpan, not
  // from the placeholder the item was added with.
  memo1_->setOnItemText(
      [this](const TimgLBox& list, int index) { return ReportEntrySpan(drawing_, list, index); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo1_);

  residentButton_ = Named(new QPushButton(this), "ResidentFindingsButton");
  SetTag(*residentButton_, msg::kResidentFindingsButton);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(4, 4, 4, 4);
  buttonRow->addStretch();
  buttonRow->addWidget(residentButton_);
  layout->addLayout(buttonRow);
  residentQuery_ = new ResidentStatusQuery(QString::fromStdString(sources_.ResidentSocket), this);
  connect(residentButton_, &QPushButton::clicked, this, &ReportPage::ResidentFindingsClick);
  // The button stays disabled from the click until this answer arrives. The findings dialog is
  // created on the first answer and reused afterwards. It shows the scanner's findings merged with
  // those this page was told of.
  connect(residentQuery_, &ResidentStatusQuery::Answered, this,
          [this](bool running, const std::vector<ReportedFinding>& findings) {
            residentButton_->setEnabled(true);
            if (!residentFindings_) residentFindings_ = new ResidentFindingsDialog([this](MessageNumber number) { return services_.Text(number); }, this);
            residentFindings_->Show(running, MergedFindings(findings, toldFindings_));
          });

  // One list-box item per report entry: each is drawn from its entry.
  sources_.Report.SetEntryAdded([this](std::size_t) { memo1_->addItem(QStringLiteral(" ")); });
}

// Sets both remembered names, so the save and view dialogs start from the log file named in the
// settings.
void ReportPage::SetLogFileName(const std::string& fileName) {
  saveDialog1FileName_ = fileName;
  openDialog2FileName_ = fileName;
}

void ReportPage::SetBackground(const QPixmap& picture) { memo1_->setBackgroundPicture(picture); }

void ReportPage::ReleasePictures() { memo1_->setBackgroundPicture(QPixmap()); }

void ReportPage::EmptyReportBox() { memo1_->clear(); }

void ReportPage::RepaintViews() {
  memo1_->viewport()->update();
  if (enlargedReport_) enlargedReport_->ReportBox()->viewport()->update();
}

void ReportPage::Memo1DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                               QStyle::State state) {
  DrawReportEntry(drawing_, listBox, canvas, index, rect, state);
}

// Returns whether a log was written. When the click has taken the check mark away, nothing is
// written. A cancelled dialog, or no usable file, clears the check mark again, so the check stays
// on only after a file was chosen.
bool ReportPage::SalvaReport1Click() {
  // The menu item has already flipped its check mark.
  if (!sources_.SalvaReport1->isChecked()) return false;
  QFileDialog saveDialog1(this);
  saveDialog1.setAcceptMode(QFileDialog::AcceptSave);
  SetUpLogDialog(saveDialog1, "SaveDialog1", saveDialog1FileName_);
  const std::optional<std::string> file =
      services_.Interaction.RunModal(saveDialog1) == QDialog::Accepted ? ChosenFile(saveDialog1) : std::nullopt;
  if (!file) {
    sources_.SalvaReport1->setChecked(false);
    return false;
  }
  saveDialog1FileName_ = *file;
  const WriteStatus saved = CreateLog(saveDialog1FileName_, sources_.Report, sources_.Words);
  if (!saved.Ok()) LogNotWritten(saved);
  return saved.Ok();
}

void ReportPage::LogNotWritten(const WriteStatus& failure) {
  services_.ShowError(services_.Catalogue.GetDisplayText(msg::kLogNotWritten) + "\n" + failure.Message());
}

LogViewerServices ReportPage::ViewerServices() {
  return LogViewerServices{services_.MessageText(), animation_, services_.ColourDepth, services_.LoadPicture};
}

void ReportPage::VisualizzaLogfile1Click() {
  QFileDialog openDialog2(this);
  openDialog2.setFileMode(QFileDialog::ExistingFile);
  openDialog2.setAcceptMode(QFileDialog::AcceptOpen);
  openDialog2.setOption(QFileDialog::ReadOnly);
  SetUpLogDialog(openDialog2, "OpenDialog2", openDialog2FileName_);
  if (services_.Interaction.RunModal(openDialog2) != QDialog::Accepted) return;
  const std::optional<std::string> file = ChosenFile(openDialog2);
  if (!file) return;
  openDialog2FileName_ = *file;
  // An error thrown while opening the log in the viewer reaches the user as an error box instead
  // of leaving the handler.
  try {
    TForm4::ShowLogFile(ViewerServices(), *file, this);
  } catch (const std::exception& error) {
    services_.ShowError(error.what());
  }
}

void ReportPage::Allargafinestra1Click() {
  const EnlargedReportSources sources{drawing_, memo1_, sources_.Allargafinestra1};
  enlargedReport_ = TForm4::ShowEnlargedReport(ViewerServices(), sources, this);
  connect(enlargedReport_, &TForm4::ActionChosen, this, &ReportPage::ActionChosen);
  // The new window draws now; a scan request waiting in the queue waits
  // until the click is over.
  const BusyState::Scope redraw = services_.Busy.Enter(BusyState::Work::Redraw);
  QCoreApplication::processEvents();
}

// Opens the enlarged view while its menu item is enabled; otherwise it raises the view that is
// already open. If neither leaves a view, nothing scrolls.
void ReportPage::OpenOrRaiseEnlargedReport(std::size_t runFirstLine) {
  if (sources_.Allargafinestra1->isEnabled()) {
    Allargafinestra1Click();
  } else if (enlargedReport_) {
    enlargedReport_->raise();
    enlargedReport_->activateWindow();
  }
  if (!enlargedReport_) return;
  // The run that asked may follow earlier runs in the report (request runs
  // add to it): the view shows that run, not the top of the report.
  enlargedReport_->Timer1Timer();
  TimgLBox* box = enlargedReport_->ReportBox();
  // A first line past the box's items leaves the view where it was. For example, runFirstLine 40
  // in a box of 30 items scrolls nothing.
  if (runFirstLine < static_cast<std::size_t>(box->count()))
    box->scrollToItem(box->item(static_cast<int>(runFirstLine)), QAbstractItemView::PositionAtTop);
}

// A cancelled print dialog prints nothing and shows no error; only a failed PrintReport shows one.
void ReportPage::Stampa1Click() {
  QPrinter printer;
  QPrintDialog printDialog1(&printer, this);
  printDialog1.setObjectName("PrintDialog1");
  if (services_.Interaction.RunModal(printDialog1) != QDialog::Accepted) return;
  if (!PrintReport(printer, sources_.Report, sources_.Words)) services_.ShowError(services_.Catalogue.GetDisplayText(msg::kReportNotPrinted));
}

// Without a Drives source, the action gets an empty drive list. Both views are repainted after the
// action, whatever its result, so they show the report as the action left it.
int ReportPage::InfectedFileAction(int action, const QString& actionText) {
  const ActionServices services{.MessageText = services_.MessageText(),
                                .Animation = actionAnimation_,
                                .Driver = sources_.Driver,
                                .ProgramFolder = services_.ProgramFolder,
                                .CleanerTimeout = kCleanerTimeout,
                                .RunModal = services_.RunModal(),
                                .Drives = sources_.Drives ? sources_.Drives() : std::vector<std::string>{}};
  const int result = StartInfectedFileAction(action, actionText, sources_.Report, services, this);
  RepaintViews();
  return result;
}

}  // namespace kv

namespace kv {

// Keeps at most kMaxToldFindings findings by dropping the oldest first. Once the list is full,
// each new finding erases the first one.
void ReportPage::AddResidentFinding(const QString& path, const QString& signature) {
  toldFindings_.push_back({path.toStdString(), signature.toStdString()});
  if (toldFindings_.size() > kMaxToldFindings) toldFindings_.erase(toldFindings_.begin());
}

void ReportPage::ResidentFindingsClick() {
  // One question at a time: the button comes back with the answer.
  residentButton_->setEnabled(false);
  residentQuery_->Ask();
}

}  // namespace kv
