/*
 * Builds the report window and fills it in one of two ways. ShowLogFile reads the file first and
 * throws before any window exists if that fails; it then loads every line as item text and hides
 * the action list. ShowEnlargedReport keeps the main window's drawing sources and list box
 * instead, and Timer1 grows ReportBox with empty items that are drawn from the report by index.
 * Each window counts itself into the shared ViewerAnimation in FormCreate, and out at most once,
 * in FormClose or else in the destructor, guarded by counted_.
 */
#include "ui/logviewer/log_viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include <stdexcept>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "report/log_file.h"
#include "ui/logviewer/animation_box.h"

namespace kv {
namespace {

constexpr int kReportItemHeight = 19;
// Log lines start 16 px into the row, both when drawn and in the span ReportBoxItemText reports
// for tooltips.
constexpr int kLogTextLeft = 16;
// Bringing in more items than this at once takes long enough to show the
// hourglass.
constexpr int kBusyCursorAbove = 100;
// Below this depth no background picture is loaded.
constexpr int kPictureDepth = 16;

constexpr QRgb kNavy = qRgb(0, 0, 128);

// ComboBox1 lists these in order, so the combo index ActionChosen sends is a position in this
// array.
constexpr MessageNumber kActionMessages[] = {msg::kActionCopy, msg::kActionMove, msg::kActionDelete,
                                             msg::kActionRename, msg::kActionClean};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Both the Window and Base roles are set, so plain panels and item views alike take the
// background; a plain widget also needs autoFillBackground to paint it.
void SetColours(QWidget& widget, QColor background, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Text, text);
  widget.setPalette(colours);
}

}  // namespace

TForm4::TForm4(const LogViewerServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), animation_(&services.Animation) {
  setObjectName("Form4");
  setWindowTitle("Logfile");
  // The window deletes itself after an accepted close, so the pointer returned by the Show
  // functions must not be used after FormClosed.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 420);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName("Panel1");
  panel1->setAutoFillBackground(true);
  SetColours(*panel1, Qt::black, Qt::white);

  paintBox1_ = new AnimationBox(&services.Animation, panel1);
  paintBox1_->setObjectName("PaintBox1");
  paintBox1_->setFixedSize(67, 56);
  paintBox1_->setToolTip("Pianeta terra");

  auto* panel3 = new QWidget(panel1);
  panel3->setObjectName("Panel3");
  auto* label2 = new QLabel("Karvelon ", panel3);
  label2->setObjectName("Label2");
  QFont bigName("Courier New");
  bigName.setPixelSize(32);
  bigName.setBold(true);
  label2->setFont(bigName);
  label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetColours(*label2, Qt::black, Qt::white);
  auto* status1 = new QWidget(panel3);
  status1->setObjectName("Status1");
  status1->setFixedSize(16, 16);
  label8_ = new QLabel(panel3);
  label8_->setObjectName("Label8");
  comboBox1_ = new QComboBox(panel3);
  comboBox1_->setObjectName("ComboBox1");
  QFont actionFont = comboBox1_->font();
  actionFont.setBold(true);
  comboBox1_->setFont(actionFont);
  QPalette actionColours = comboBox1_->palette();
  actionColours.setColor(QPalette::Text, Qt::red);
  actionColours.setColor(QPalette::ButtonText, Qt::red);
  comboBox1_->setPalette(actionColours);

  auto* panel3Layout = new QHBoxLayout(panel3);
  panel3Layout->setContentsMargins(0, 0, 4, 0);
  panel3Layout->addWidget(label2);
  panel3Layout->addWidget(status1);
  panel3Layout->addWidget(label8_);
  panel3Layout->addWidget(comboBox1_);

  auto* panel1Layout = new QHBoxLayout(panel1);
  panel1Layout->setContentsMargins(0, 0, 0, 0);
  panel1Layout->addWidget(paintBox1_);
  panel1Layout->addStretch(1);
  panel1Layout->addWidget(panel3);

  auto* panel2 = new QWidget(this);
  panel2->setObjectName("Panel2");
  reportBox_ = new TimgLBox(panel2);
  reportBox_->setObjectName("ReportBox");
  reportBox_->setItemHeight(kReportItemHeight);
  reportBox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetColours(*reportBox_, QColor(kNavy), Qt::white);
  // The same look as the main window's report, so that the enlarged view draws
  // the lines as the report page does.
  QFont reportFont = reportBox_->font();
  reportFont.setPixelSize(11);
  reportFont.setBold(true);
  reportBox_->setFont(reportFont);
  // ReportBox hands painting and tooltip text back to this window, which picks the log path or the
  // report path by logMode_.
  reportBox_->setOnDrawItem([this](TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                                   QStyle::State state) { ReportBoxDrawItem(listBox, canvas, index, rect, state); });
  reportBox_->setOnItemText([this](const TimgLBox& listBox, int index) { return ReportBoxItemText(listBox, index); });
  auto* panel2Layout = new QVBoxLayout(panel2);
  panel2Layout->setContentsMargins(0, 0, 0, 0);
  panel2Layout->addWidget(reportBox_);

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  formLayout->addWidget(panel1);
  formLayout->addWidget(panel2, 1);

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  // Timer1 shares the animation's interval but only mirrors the report; the frames advance on the
  // animation's own timer.
  timer1_->setInterval(ViewerAnimation::kTickMilliseconds);
  connect(timer1_, &QTimer::timeout, this, &TForm4::Timer1Timer);
  connect(comboBox1_, &QComboBox::activated, this, &TForm4::ComboBox1Change);

  // FormCreate runs last because it fills controls created above; it also starts Timer1 and counts
  // the window into the animation.
  FormCreate();
}

TForm4::~TForm4() {
  // A window destroyed with its parent never saw its close; it still gives
  // back its share of the animation.
  if (counted_ && animation_) animation_->WindowClosed();
}

TForm4* TForm4::ShowLogFile(const LogViewerServices& services, const std::string& fileName, QWidget* parent) {
  // The file is read before any window is made, so a failure leaves nothing to clean up.
  const LogLines log = ReadLogLines(fileName);
  if (log.Error) {
    const std::string first = services.MessageText ? services.MessageText(msg::kFileNotRead) : std::string();
    // The text is the catalogue line, then "file: reason" taken from the error code.
    throw std::runtime_error(first + "\n" + fileName + ": " + log.Error.message());
  }
  const std::vector<std::string>& lines = log.Lines;

  auto* form = new TForm4(services, parent);
  QStringList items;
  items.reserve(qsizetype(lines.size()) + 1);
  for (const std::string& line : lines) items.push_back(Utf8(line));
  // The list ends with one extra blank row after the last log line.
  items.push_back(QStringLiteral(" "));
  form->reportBox_->addItems(items);
  form->reportBox_->setTag(1);
  form->label8_->hide();
  form->comboBox1_->hide();
  // This is set after construction because FormCreate resets logMode_ to false. From here on,
  // Timer1Timer returns at once and rows go through DrawLogLine.
  form->logMode_ = true;
  form->show();
  return form;
}

TForm4* TForm4::ShowEnlargedReport(const LogViewerServices& services, const EnlargedReportSources& sources,
                                   QWidget* parent) {
  auto* form = new TForm4(services, parent);
  // Replaces the background picture FormCreate already loaded with the enlarged-report one.
  if (services.ColourDepth >= kPictureDepth)
    form->reportBox_->setBackgroundPicture(services.LoadPicture(QStringLiteral("Repo165")));
  form->setWindowTitle(Utf8(services.MessageText(msg::kEnlargedReportCaption)));
  form->reportBox_->setTag(1);
  // The drawing sources are copied into the window.
  form->drawing_.emplace(sources.Drawing);
  // Held by QPointer: if the main window's list box is destroyed, Timer1Timer stops mirroring
  // instead of touching it.
  form->mirroredListBox_ = sources.ReportListBox;
  form->menuItemToEnable_ = sources.Allargafinestra1;
  // The menu item stays disabled until FormClose enables it again, so it cannot open a second view
  // meanwhile.
  if (sources.Allargafinestra1) sources.Allargafinestra1->setEnabled(false);
  form->show();
  return form;
}

void TForm4::FormCreate() {
  logMode_ = false;
  menuItemToEnable_ = nullptr;
  if (services_.ColourDepth >= kPictureDepth)
    reportBox_->setBackgroundPicture(services_.LoadPicture(QStringLiteral("RepoL")));
  services_.Animation.WindowOpened();
  // Pairs with the WindowOpened above; FormClose and the destructor test it so WindowClosed is
  // called at most once.
  counted_ = true;
  label8_->setText(Utf8(services_.MessageText(msg::kActionListLabel)));
  comboBox1_->clear();
  for (MessageNumber number : kActionMessages) comboBox1_->addItem(Utf8(services_.MessageText(number)));
  // A drop-down list selects its first item when filled; the action list
  // starts with no choice.
  comboBox1_->setCurrentIndex(-1);
  timer1_->start();
}

void TForm4::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm4::FormShow() { reportBox_->setFocus(); }

void TForm4::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TForm4::FormClose() {
  // A window that is closed again before it is freed has nothing left to give back.
  if (!counted_) return;
  // Cleared before anything else, so a second close, even one from a FormClosed receiver, returns
  // at once.
  counted_ = false;
  timer1_->stop();
  // The background picture is dropped at close rather than when the window is deleted.
  reportBox_->setBackgroundPicture(QPixmap());
  if (animation_) animation_->WindowClosed();
  if (menuItemToEnable_) menuItemToEnable_->setEnabled(true);
  menuItemToEnable_ = nullptr;
  emit FormClosed();
}

void TForm4::Timer1Timer() {
  // Log views, and views whose source list box is gone, do nothing.
  if (logMode_ || !mirroredListBox_) return;

  const int reportItems = mirroredListBox_->count();
  if (reportItems > mirroredCount_) {
    const int missing = reportItems - mirroredCount_;
    // With 250 report items and 120 mirrored, 130 empty items are added under the wait cursor,
    // since 130 exceeds 100.
    const bool busy = missing > kBusyCursorAbove;
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Empty items only: each line is drawn from the report by its index.
    reportBox_->addItems(QStringList(missing, QString()));
    if (busy) QApplication::restoreOverrideCursor();
    mirroredCount_ = reportItems;
  } else if (reportItems < mirroredCount_) {
    // The report was cleared and has begun again.
    QStringList items;
    items.reserve(reportItems);
    // Unlike growth, a rebuild copies the report's texts. With 3 report items against 250
    // mirrored, ReportBox becomes those 3 texts and the count becomes 3; equal counts change
    // nothing.
    for (int i = 0; i < reportItems; ++i) items.push_back(mirroredListBox_->item(i)->text());
    reportBox_->clear();
    reportBox_->addItems(items);
    mirroredCount_ = reportBox_->count();
  }
}

void TForm4::ReportBoxDrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                               QStyle::State state) {
  if (logMode_) {
    DrawLogLine(listBox, canvas, index, rect, state);
    return;
  }
  // Without drawing sources, a non-log row gets nothing drawn.
  if (drawing_) DrawReportEntry(*drawing_, listBox, canvas, index, rect, state);
}

TimgLBox::ItemTextSpan TForm4::ReportBoxItemText(const TimgLBox& listBox, int index) const {
  if (!logMode_) return drawing_ ? ReportEntrySpan(*drawing_, listBox, index) : TimgLBox::ItemTextSpan{};
  const QListWidgetItem* line = listBox.item(index);
  if (!line) return {};
  // The span starts at kLogTextLeft and ends after the text's pixel width in the list's font,
  // matching DrawLogLine. For example, a 200 px line spans 16 to 216.
  const int width = QFontMetrics(listBox.font(), listBox.viewport()).horizontalAdvance(line->text());
  return {line->text(), kLogTextLeft, kLogTextLeft + width};
}

void TForm4::DrawLogLine(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
  // The background is drawn first, in the row's selection state, and the text goes on top.
  listBox.drawItemBackground(canvas, index, rect, state);
  const QListWidgetItem* line = listBox.item(index);
  if (!line) return;
  const int x = rect.left() + kLogTextLeft;
  // The width is at least 1, so a row narrower than the indent still gets a valid rectangle;
  // TextDontClip lets long text run past it.
  canvas.drawText(QRect(x, rect.top(), std::max(1, rect.right() + 1 - x), rect.height()),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, line->text());
}

void TForm4::ComboBox1Change(int index) {
  // -1 and out-of-range indexes are ignored.
  if (index < 0 || index >= comboBox1_->count()) return;
  const QString actionText = comboBox1_->itemText(index);
  // A receiver may run its own event loop, during which this window can close and be deleted; the
  // QPointer turns that into a plain return.
  const QPointer<TForm4> self(this);
  emit ActionChosen(index, actionText);
  if (!self) return;
  // The action marks the entries it acted on; both views show the outcome.
  reportBox_->viewport()->update();
  if (mirroredListBox_) mirroredListBox_->viewport()->update();
  // The list goes back to showing no choice, as FormCreate left it.
  comboBox1_->setCurrentIndex(-1);
}

}  // namespace kv
