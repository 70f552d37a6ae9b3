// Building the main window: the frame, the five pages, the main menu and the
// notification-area menu. Captions given here are design texts; the catalogue
// replaces every one that carries a message number when the window is created.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "ui/mainwindow/main_window.h"
#include "controls/picturebox/picture_box.h"
#include "ui/mainwindow/status_panel.h"
#include "ui/interaction/user_interaction.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "controls/stepbar/step_bar.h"
#include "platform/paths/paths.h"

namespace kv {
namespace {

// Sets the starting width of the window, which CreateControls applies with resize before it sets
// the limits.
constexpr int kWidth = 647;
// Equal to kMaxHeight: the window opens at its tallest and can only be made shorter, down to
// kMinHeight.
constexpr int kHeight = 465;
constexpr int kMinWidth = 319;
constexpr int kMinHeight = 171;
// One pixel more than kWidth, so the window can widen by a single pixel and shrink to kMinWidth.
constexpr int kMaxWidth = 648;
constexpr int kMaxHeight = 465;
// The header has a fixed height, because its labels are placed by coordinates and no layout sizes
// it.
constexpr int kHeaderHeight = 76;
constexpr int kResourceColumnWidth = 196;
constexpr int kStatus2Width = 136;
constexpr int kReportItemHeight = 19;
constexpr int kVirusListItemHeight = 13;
// The navy used for the title, the captions of the pages and the report's background.
constexpr QRgb kNavy = qRgb(0, 0, 128);

// Builds a font from a family, a pixel size and a weight. The style hint lets Qt choose a font of
// the same kind when the named family is not installed. The size is in pixels, not points, so text
// keeps its size in pixels whatever the screen's dots per inch.
QFont Font(const QString& family, int pixelSize, bool bold, QFont::StyleHint hint = QFont::AnyStyle) {
  QFont font(family);
  font.setStyleHint(hint);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Sets both Window and Base, and both WindowText and Text. Plain widgets paint from the first of
// each pair and item views from the second, so the same call colours a frame and a list.
void SetColours(QWidget& widget, QColor background, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::WindowText, text);
  colours.setColor(QPalette::Text, text);
  widget.setPalette(colours);
}

// Changes only WindowText, the role a QLabel draws its text with, and leaves the background as it
// was.
void SetTextColour(QWidget& widget, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::WindowText, text);
  widget.setPalette(colours);
}

// Returns the same pointer it was given, so a control can be created, named and assigned in one
// expression.
template <typename Control>
Control* Named(Control* control, const char* name) {
  control->setObjectName(QString::fromLatin1(name));
  return control;
}

// A tag of zero or below is never set: such a label keeps its design text. A positive tag is the
// message number whose text replaces the caption.
QLabel* NewLabel(const char* name, const QString& design, int tag, QWidget* parent) {
  auto* label = Named(new QLabel(design, parent), name);
  if (tag > 0) SetTag(*label, tag);
  return label;
}

// Text-only tool button. The hint is always set, even when the tag is zero, as for SpeedButton14
// and SpeedButton6.
QToolButton* NewSpeedButton(const char* name, const QString& design, int tag, MessageNumber hint, QWidget* parent) {
  auto* button = Named(new QToolButton(parent), name);
  button->setText(design);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  if (tag > 0) SetTag(*button, tag);
  SetHint(*button, hint);
  return button;
}

// Auto-default is turned off, so the button does not become the default button when it takes the
// focus.
QPushButton* NewButton(const char* name, const QString& design, int tag, QWidget* parent) {
  auto* button = Named(new QPushButton(design, parent), name);
  button->setAutoDefault(false);
  if (tag > 0) SetTag(*button, tag);
  return button;
}

// Wraps the content in a page widget with no margins, so the content fills the page the stacked
// widget shows and the page carries the given name.
QWidget* NewPage(const char* name, QWidget* content) {
  auto* page = Named(new QWidget, name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  return page;
}

// A sunken horizontal line; CreateBottomBar puts it above the status row.
QFrame* NewBevel(const char* name, QWidget* parent) {
  auto* bevel = Named(new QFrame(parent), name);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

// Works on a copy of the setup and returns it. The lambda holds the catalogue by reference, so the
// catalogue must outlive every copy of the setup and the driver that gets it. The driver's int
// message numbers are cast to MessageNumber.
ScanDriverSetup WithMessages(ScanDriverSetup setup, const MessageCatalogue& catalogue) {
  setup.Message = [&catalogue](int number) { return catalogue.GetDisplayText(static_cast<MessageNumber>(number)); };
  return setup;
}

// The system-area check changes files inside watched folders itself; the
// drain keeps those changes from being taken for downloads.
ScanDriverSetup WithWatchDrain(ScanDriverSetup setup, WatchTable& watches) {
  // The table is captured by reference, so it must outlive the driver that holds this setup.
  setup.SystemArea.DrainWatches = [&watches] { watches.DrainWatches(); };
  return setup;
}

}  // namespace

// The default setup: settings location and temporary folder come from the platform paths, and
// every other field keeps its default.
MainWindowSetup MainWindowSetup::ForThisProgram() {
  MainWindowSetup setup;
  setup.Where = DefaultSettingsLocation();
  setup.TempFolder = kv::TempFolder();
  return setup;
}

// Members are built in the order they are declared, not the order listed here. These initializers
// read setup_, ownInteraction_, catalogue_, watchTable_, context_, report_ and words_, so each of
// those must be declared before the member that uses it. ownInteraction_ is made only when the
// setup brings no interaction, and interaction_ refers to whichever of the two exists.
TMain::TMain(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent),
      setup_(std::move(setup)),
      ownInteraction_(setup_.Interaction ? nullptr : std::make_unique<UserInteraction>()),
      interaction_(setup_.Interaction ? *setup_.Interaction : *ownInteraction_),
      catalogue_(setup_.Where.ProgramFolder + kLanguageFileName),
      driver_(context_, scanner_, WithMessages(WithWatchDrain(setup_.Driver, watchTable_), catalogue_)),
      runs_(
          context_.options, report_, words_,
          [this](int number) { return catalogue_.GetDisplayText(static_cast<MessageNumber>(number)); },
          [this](const std::string& entry) { return ScanOneResource(entry); }, *this),
      animation_(setup_.LoadPicture) {
  // CreateControls sets every control pointer before FormCreate runs.
  CreateControls();
  FormCreate();
}

// findChildren searches the whole child tree. Deleting a QObject child removes it from its
// parent's list of children, so QObject's destructor does not delete these windows a second time.
TMain::~TMain() {
  // The report windows draw from this window's report and strips: they go
  // first, while those still exist.
  for (TForm4* window : findChildren<TForm4*>()) delete window;
}

// Order matters here. The pages are built before the tab bar that switches them. The shapes need
// the header, resource column, notebook and both status panels to exist. The connections come
// last, because they use every control pointer.
void TMain::CreateControls() {
  setObjectName("Main");
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  resize(kWidth, kHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  setFont(Font("Arial", 13, false, QFont::SansSerif));
  // Centres the window on the primary screen's available area. For example, with an area of 1920
  // by 1040 at the origin, the centres are (959, 519) and (323, 232), so the window moves to (636,
  // 287). The window frame is not counted.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The picture box is the central widget and, through its layout, holds the header, the body and
  // the bottom bar.
  image3_ = Named(new PictureBox(PictureBox::Placement::TopLeft), "Image3");
  setCentralWidget(image3_);

  auto* body = new QWidget(image3_);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(6, 0, 6, 4);
  // The column is created without a parent and given the body as parent before it goes into the
  // layout.
  resourceColumn_ = CreateResourceColumn();
  resourceColumn_->setParent(body);
  bodyLayout->addWidget(resourceColumn_);

  auto* pages = new QWidget(body);
  auto* pagesLayout = new QVBoxLayout(pages);
  pagesLayout->setContentsMargins(0, 0, 0, 0);
  pagesLayout->setSpacing(0);
  // TabSet1Click shows the notebook page whose index equals the tab index. The pages must
  // therefore stay in the order kDrivesTab, kReportTab, kInternetTab, kVirusListTab, with the
  // update page fifth at index 4.
  notebook1_ = Named(new QStackedWidget(pages), "Notebook1");
  notebook1_->addWidget(CreateDrivesPage());
  notebook1_->addWidget(CreateReportPage());
  notebook1_->addWidget(CreateInternetPage());
  notebook1_->addWidget(CreateVirusListPage());
  notebook1_->addWidget(CreateUpdatePage());
  tabSet1_ = Named(new QTabBar(pages), "TabSet1");
  // Tabs drawn below the pages, with their rounded side down.
  tabSet1_->setShape(QTabBar::RoundedSouth);
  tabSet1_->setExpanding(false);
  tabSet1_->setAutoFillBackground(true);
  // The stretch factor gives the notebook all the spare height, and the tab bar keeps its own.
  pagesLayout->addWidget(notebook1_, 1);
  pagesLayout->addWidget(tabSet1_);
  bodyLayout->addWidget(pages, 1);

  auto* frameLayout = new QVBoxLayout(image3_);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  frameLayout->addWidget(CreateHeader());
  frameLayout->addWidget(body, 1);
  bottomBar_ = CreateBottomBar();
  frameLayout->addWidget(bottomBar_);

  CreateMenu();
  CreateTrayMenu();
  CreateShapes();

  // The timer belongs to the window and is not started here. The internet-mode and infected-file
  // actions stop it and start it again only if it was running.
  timer1_ = Named(new QTimer(this), "Timer1");
  timer1_->setInterval(kTimerMilliseconds);

  ConnectControls();
}

// The three labels are placed by coordinates. Label1 and Label3 keep their design texts, and only
// Label2 carries a message number.
QWidget* TMain::CreateHeader() {
  auto* header = new QWidget(image3_);
  header->setObjectName("Header");
  header->setFixedHeight(kHeaderHeight);

  label1_ = NewLabel("Label1", "Karvelon", 0, header);
  label1_->setFont(Font("Times New Roman", 32, true, QFont::Serif));
  SetTextColour(*label1_, QColor(kNavy));
  label1_->move(12, 6);

  label2_ = NewLabel("Label2", "-", msg::kVersion, header);
  label2_->move(16, 50);
  // With no layout, the label does not grow when the catalogue gives it a longer text, so it is
  // made at least 180 pixels wide.
  label2_->setMinimumWidth(180);

  label3_ = NewLabel("Label3", "AntiVirus ", 0, header);
  label3_->setFont(Font("Courier New", 48, true, QFont::Monospace));
  SetTextColour(*label3_, Qt::white);
  label3_->move(236, 4);
  return header;
}

// Fixed-width column on the left, beside every page: the list of resources to scan and the scan
// and exit buttons.
QWidget* TMain::CreateResourceColumn() {
  auto* column = new QWidget;
  column->setObjectName("ResourceColumn");
  column->setFixedWidth(kResourceColumnWidth);

  label19_ = NewLabel("Label19", "Risorse da Controllare", msg::kResourcesToCheck, column);
  SetTextColour(*label19_, QColor(kNavy));
  imgLBox2_ = Named(new TimgLBox(column), "imgLBox2");
  // Extended selection lets several resources be chosen together, for example to remove them.
  imgLBox2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetHint(*imgLBox2_, msg::kHintResourceList);
  // The resource list shares its item painter, ListBox3DrawItem, with the download-folder list.
  imgLBox2_->setOnDrawItem([this](TimgLBox& list, QPainter& canvas, int index, const QRect& rect,
                                  QStyle::State state) { ListBox3DrawItem(list, canvas, index, rect, state); });
  // Events of the list reach this window's eventFilter before the list sees them.
  imgLBox2_->installEventFilter(this);

  speedButton1_ = NewButton("SpeedButton1", "Scansione", msg::kScanButton, column);
  SetHint(*speedButton1_, msg::kHintStartScan);
  speedButton2_ = NewButton("SpeedButton2", "Esci", msg::kExitButton, column);
  SetHint(*speedButton2_, msg::kHintStopOrExit);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(speedButton1_);
  buttons->addWidget(speedButton2_);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label19_);
  layout->addWidget(imgLBox2_, 1);
  layout->addLayout(buttons);
  return column;
}

// The folder list and the drive box share column 0. The button panel spans rows 0 and 1 in column
// 1, and the current-folder label runs across both columns in row 2.
QWidget* TMain::CreateDrivesPage() {
  image9_ = Named(new PictureBox(PictureBox::Placement::Stretched), "Image9");

  // BitBtn1Click and InfectedFileAction read this box's item texts as the list of drives.
  driveComboBox1_ = Named(new QComboBox(image9_), "DriveComboBox1");
  SetHint(*driveComboBox1_, msg::kHintDriveList);
  directoryListBox1_ = Named(new DirectoryListBox(image9_), "DirectoryListBox1");
  directoryListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  SetHint(*directoryListBox1_, msg::kHintFolderTree);
  label20_ = NewLabel("Label20", QString(), 0, image9_);
  label20_->setAutoFillBackground(true);
  SetHint(*label20_, msg::kHintCurrentFolder);

  image2_ = Named(new PictureBox(PictureBox::Placement::TopLeft, image9_), "Image2");
  speedButton3_ = NewSpeedButton("SpeedButton3", "Aggiungi ", msg::kAddFolderButton, msg::kHintAddFolder, image2_);
  speedButton4_ = NewSpeedButton("SpeedButton4", "Rimuovi ", msg::kRemoveResourcesButton, msg::kHintRemoveResources,
                                 image2_);
  speedButton5_ = NewSpeedButton("SpeedButton5", "Aggiungi file", msg::kAddFileButton, msg::kHintAddFile, image2_);
  speedButton14_ = NewSpeedButton("SpeedButton14", "I", 0, msg::kHintPathEditor, image2_);
  // The schedule toggle has no text and is checkable. SpeedButton6Click keeps its check in step
  // with the Attiva timer menu item.
  speedButton6_ = NewSpeedButton("SpeedButton6", QString(), 0, msg::kHintSchedule, image2_);
  speedButton6_->setCheckable(true);
  speedButton6_->setFixedSize(22, 22);
  label6_ = NewLabel("Label6", "Usa Timer", msg::kUseTimerLabel, image2_);
  SetTextColour(*label6_, QColor(kNavy));
  // These four buttons widen to fill the panel's fixed width of 130 pixels; the schedule toggle
  // keeps its 22 by 22 size.
  for (QToolButton* button : {speedButton3_, speedButton4_, speedButton5_, speedButton14_})
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* schedule = new QHBoxLayout;
  schedule->addWidget(speedButton6_);
  schedule->addWidget(label6_, 1);
  auto* buttons = new QVBoxLayout(image2_);
  buttons->setContentsMargins(4, 4, 4, 4);
  buttons->addWidget(speedButton3_);
  buttons->addWidget(speedButton4_);
  buttons->addWidget(speedButton5_);
  buttons->addWidget(speedButton14_);
  buttons->addStretch(1);
  buttons->addLayout(schedule);
  image2_->setFixedWidth(130);

  auto* layout = new QGridLayout(image9_);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(driveComboBox1_, 0, 0);
  layout->addWidget(directoryListBox1_, 1, 0);
  layout->addWidget(label20_, 2, 0, 1, 2);
  layout->addWidget(image2_, 0, 1, 2, 1);
  layout->setRowStretch(1, 1);
  layout->setColumnStretch(0, 1);
  return NewPage("Drives", image9_);
}

// The report list is drawn by Memo1DrawItem, white on navy, with rows of a fixed height.
QWidget* TMain::CreateReportPage() {
  memo1_ = Named(new TimgLBox, "Memo1");
  memo1_->setTag(1);
  memo1_->setItemHeight(kReportItemHeight);
  memo1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetColours(*memo1_, QColor(kNavy), Qt::white);
  memo1_->setFont(Font("MS Sans Serif", 11, true, QFont::SansSerif));
  memo1_->setOnDrawItem([this](TimgLBox& list, QPainter& canvas, int index, const QRect& rect,
                               QStyle::State state) { Memo1DrawItem(list, canvas, index, rect, state); });
  // One list-box item per report entry: each is drawn from its entry.
  report_.SetEntryAdded([this](std::size_t) { memo1_->addItem(QStringLiteral(" ")); });
  // Row i stands for report entry i only while the list gains one row for each added entry and
  // never gains or loses rows of its own.
  return NewPage("Report", memo1_);
}

// The internet page: the mode toggle and the list of download folders, with buttons to add and
// remove them. The labels are not kept as members.
QWidget* TMain::CreateInternetPage() {
  image11_ = Named(new PictureBox(PictureBox::Placement::Stretched), "Image11");

  auto* label13 = NewLabel("Label13", "Internet", 0, image11_);
  label13->setFont(Font("Arial", 24, true, QFont::SansSerif));
  SetTextColour(*label13, QColor(kNavy));
  // Checkable like speedButton6_; ModalitInternet1Click keeps it in step with the Modalità
  // Internet menu item and starts or stops the watches.
  speedButton7_ = NewSpeedButton("SpeedButton7", QString(), 0, msg::kHintInternetToggle, image11_);
  speedButton7_->setCheckable(true);
  speedButton7_->setFixedSize(22, 22);
  auto* label7 = NewLabel("Label7", "Attiva modalità internet", msg::kInternetModeLabel, image11_);
  SetTextColour(*label7, QColor(kNavy));
  auto* label14 = NewLabel("Label14", "Directory di download da controllare", msg::kDownloadFoldersLabel, image11_);
  SetTextColour(*label14, QColor(kNavy));
  imgLBox3_ = Named(new TimgLBox(image11_), "imgLBox3");
  // Extended selection, because BitBtn2Click removes every selected row at once.
  imgLBox3_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  imgLBox3_->setOnDrawItem([this](TimgLBox& list, QPainter& canvas, int index, const QRect& rect,
                                  QStyle::State state) { ListBox3DrawItem(list, canvas, index, rect, state); });
  bitBtn1_ = NewButton("BitBtn1", "Aggiungi", msg::kAddDownloadFolder, image11_);
  SetHint(*bitBtn1_, msg::kHintAddDownloadFolder);
  bitBtn2_ = NewButton("BitBtn2", "Rimuovi", msg::kRemoveDownloadFolders, image11_);
  SetHint(*bitBtn2_, msg::kHintRemoveDownloadFolders);

  auto* toggle = new QHBoxLayout;
  toggle->addWidget(speedButton7_);
  toggle->addWidget(label7, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bitBtn1_);
  buttons->addWidget(bitBtn2_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(image11_);
  layout->addWidget(label13);
  layout->addLayout(toggle);
  layout->addWidget(label14);
  layout->addWidget(imgLBox3_, 1);
  layout->addLayout(buttons);
  return NewPage("Internet", image11_);
}

// The virus list page. TabSet1Click fills it when its tab is chosen and clears it when any other
// tab is chosen.
QWidget* TMain::CreateVirusListPage() {
  image1_ = Named(new PictureBox(PictureBox::Placement::Stretched), "Image1");
  auto* label4 = NewLabel("Label4", "Lista virus ", msg::kVirusListLabel, image1_);
  SetTextColour(*label4, QColor(kNavy));
  virusListBox_ = Named(new QListWidget(image1_), "virusListBox");
  SetColours(*virusListBox_, Qt::black, Qt::white);
  // Fixed pitch, so columns of text in the lines line up; the TypeWriter hint picks a monospace
  // font when the family is missing.
  QFont fixedPitch = Font("MS Sans Serif", 11, false, QFont::TypeWriter);
  fixedPitch.setFixedPitch(true);
  virusListBox_->setFont(fixedPitch);
  // Every row has the same height, so the view does not measure each row of a long list.
  virusListBox_->setUniformItemSizes(true);

  auto* layout = new QVBoxLayout(image1_);
  layout->addWidget(label4);
  layout->addWidget(virusListBox_, 1);
  return NewPage("Viruslist", image1_);
}

QWidget* TMain::CreateUpdatePage() {
  // The update page keeps its texts: they are not in the catalogue.
  image12_ = Named(new PictureBox(PictureBox::Placement::Stretched), "image12");
  auto* label8 = NewLabel("Label8", "FTP Update", 0, image12_);
  label8->setFont(Font("Arial", 20, true, QFont::SansSerif));
  auto* label9 = NewLabel("Label9", "Status:", 0, image12_);
  ftpConnection_ = NewLabel("ftpConnection", "Disconnected", 0, image12_);
  auto* label16 = NewLabel("Label16", "Kilobytes:", 0, image12_);
  ftpsizelabel_ = NewLabel("ftpsizelabel", "0", 0, image12_);
  progressbar1_ = Named(new StepBar(image12_), "progressbar1");
  progressbar1_->setFixedHeight(20);
  closebtn_ = NewButton("Closebtn", "Close", 0, image12_);
  // Close starts disabled; nothing here enables it.
  closebtn_->setEnabled(false);
  connectBTN_ = NewButton("ConnectBTN", "Connect", 0, image12_);

  // The black frame with a one-pixel margin draws a border around the log text. It starts hidden.
  auto* shape6 = Named(new QWidget(image12_), "Shape6");
  shape6->setAutoFillBackground(true);
  SetColours(*shape6, Qt::black, Qt::white);
  memo6_ = Named(new QPlainTextEdit(shape6), "memo6");
  memo6_->setReadOnly(true);
  auto* shape6Layout = new QVBoxLayout(shape6);
  shape6Layout->setContentsMargins(1, 1, 1, 1);
  shape6Layout->addWidget(memo6_);
  shape6->hide();

  auto* state = new QGridLayout;
  state->addWidget(label9, 0, 0);
  state->addWidget(ftpConnection_, 0, 1);
  state->addWidget(label16, 1, 0);
  state->addWidget(ftpsizelabel_, 1, 1);
  state->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(connectBTN_);
  buttons->addWidget(closebtn_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(image12_);
  layout->addWidget(label8);
  layout->addLayout(state);
  layout->addWidget(progressbar1_);
  layout->addWidget(shape6, 1);
  layout->addStretch(0);
  layout->addLayout(buttons);
  return NewPage("update", image12_);
}

// The bottom bar: a sunken line over the hint panel, status1, and the fixed-width panel, Status2.
QWidget* TMain::CreateBottomBar() {
  auto* bar = new QWidget(image3_);
  bar->setObjectName("BottomBar");
  bar->setAutoFillBackground(true);
  status1_ = NewLabel("status1", QString(), 0, bar);
  status1_->setFrameShape(QFrame::Panel);
  status1_->setFrameShadow(QFrame::Sunken);
  status1_->setMinimumWidth(1);
  // Ignored width with a minimum of one pixel: a long hint is clipped and cannot widen the bar or
  // the window. DisplayHint writes to this label.
  status1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status2_ = Named(new StatusPanel(bar), "Status2");
  status2_->setFrameShape(QFrame::Panel);
  status2_->setFrameShadow(QFrame::Sunken);
  status2_->setFixedWidth(kStatus2Width);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 2);
  row->setSpacing(2);
  row->addWidget(status1_, 1);
  row->addWidget(status2_);
  auto* layout = new QVBoxLayout(bar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(NewBevel("Bevel1", bar));
  layout->addLayout(row);
  return bar;
}

// Each menu gets a help context only when its number is positive, so Automatico1 gets none. Each
// item always gets one, with a shortcut and hint only when given.
void TMain::CreateMenu() {
  auto* mainMenu1 = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(mainMenu1);

  auto addMenu = [&](const char* name, const QString& design, int helpContext) {
    QMenu* menu = Named(mainMenu1->addMenu(design), name);
    if (helpContext > 0) SetHelpContext(*menu->menuAction(), helpContext);
    return menu;
  };
  auto addItem = [&](QMenu* menu, const char* name, const QString& design, int helpContext,
                     const QKeySequence& shortcut = {}, int hint = 0) {
    QAction* item = Named(menu->addAction(design), name);
    SetHelpContext(*item, helpContext);
    if (!shortcut.isEmpty()) item->setShortcut(shortcut);
    // The hint comes in as an int, where zero means none, and is cast to a message number.
    if (hint > 0) SetHint(*item, static_cast<MessageNumber>(hint));
    return item;
  };

  QMenu* file1 = addMenu("File1", "&File", msg::kMenuFile);
  avviaScansione1_ = addItem(file1, "AvviaScansione1", "&Avvia scansione", msg::kMenuStartScan,
                             QKeySequence("Ctrl+A"), msg::kHintStartScan);
  stopScansione1_ = addItem(file1, "StopScansione1", "S&top scansione", msg::kMenuStopScan, QKeySequence("Ctrl+C"));
  // Stop is disabled at the start, since no scan runs yet.
  stopScansione1_->setEnabled(false);
  mostraSetup1_ = addItem(file1, "mostraSetup1", "&Mostra setup", msg::kMenuShowSetup, QKeySequence("Ctrl+S"));
  esci1_ = addItem(file1, "Esci1", "&Esci", msg::kMenuExit);

  QMenu* report1 = addMenu("Report1", "&Report", msg::kMenuReport);
  mostraReport1_ = addItem(report1, "MostraReport1", "&Mostra report", msg::kMenuShowReport, QKeySequence("Ctrl+R"));
  salvaReport1_ = addItem(report1, "SalvaReport1", "&Salva report", msg::kMenuSaveReport, {}, msg::kHintSaveReport);
  salvaReport1_->setCheckable(true);
  visualizzaLogfile1_ = addItem(report1, "VisualizzaLogfile1", "&Visualizza logfile", msg::kMenuViewLogFile, {},
                                msg::kHintViewLogFile);
  allargafinestra1_ = addItem(report1, "Allargafinestra1", "&Allarga finestra", msg::kMenuEnlargeWindow,
                              QKeySequence("Ctrl+G"), msg::kHintEnlargeReport);
  stampa1_ = addItem(report1, "Stampa1", "S&tampa", msg::kMenuPrint, {}, msg::kHintPrint);

  QMenu* automatico1 = addMenu("Automatico1", "&Internet", 0);
  mostrapannello1_ = addItem(automatico1, "Mostrapannello1", "&Mostra pannello", msg::kMenuShowPanel);
  attivatimer1_ = addItem(automatico1, "Attivatimer1", "&Attiva timer", msg::kMenuActivateTimer,
                          QKeySequence("Ctrl+T"), msg::kHintSchedule);
  // Checkable, and mirrored with speedButton6_ by SpeedButton6Click, which is passed this action
  // as its sender.
  attivatimer1_->setCheckable(true);
  modalitInternet1_ = addItem(automatico1, "ModalitInternet1", "Modalità &Internet", msg::kMenuInternetMode,
                              QKeySequence("Ctrl+I"), msg::kHintInternetMode);
  modalitInternet1_->setCheckable(true);

  QMenu* opzioni1 = addMenu("Opzioni1", "&Opzioni", msg::kMenuOptions);
  controllaZipFiles1_ = addItem(opzioni1, "ControllaZipFiles1", "Controlla &Zip files", msg::kMenuCheckZipFiles, {},
                                msg::kHintCheckArchives);
  controllaZipFiles1_->setCheckable(true);
  // Archive checking and subfolder checking are both on when the window opens.
  controllaZipFiles1_->setChecked(true);
  controllasottocartelle1_ = addItem(opzioni1, "Controllasottocartelle1", "Controlla &sottocartelle",
                                     msg::kMenuCheckSubfolders, {}, msg::kHintCheckSubfolders);
  controllasottocartelle1_->setCheckable(true);
  controllasottocartelle1_->setChecked(true);

  QMenu* help1 = addMenu("Help1", "&Help", msg::kMenuHelp);
  contents1_ = addItem(help1, "Contents1", "&Contents", msg::kMenuContents);
  about1_ = addItem(help1, "About1", "&About...", msg::kMenuAbout);
}

void TMain::CreateTrayMenu() {
  // The notification-area menu keeps its fixed texts.
  popupMenu1_ = Named(new QMenu(this), "PopupMenu1");
  // Each action is named after its creation, since addAction makes the object.
  mostraKarvelon1_ = Named(popupMenu1_->addAction("Mostra Karvelon"), "MostraKarvelon1");
  nascondiPannello1_ = Named(popupMenu1_->addAction("Nascondi Pannello"), "NascondiPannello1");
  popupMenu1_->addSeparator();
  avviaScansione2_ = Named(popupMenu1_->addAction("Avvia Scansione"), "AvviaScansione2");
  popupMenu1_->addSeparator();
  chiudiKarvelon1_ = Named(popupMenu1_->addAction("Chiudi Karvelon"), "ChiudiKarvelon1");
}

void TMain::CreateShapes() {
  // Stand-ins for the pictures on screens of 16 colours or fewer: hidden
  // until the colour depth asks for them.
  struct ShapePlace {
    const char* name;
    QWidget* behind;
    QColor fill;
    int margin;
  };
  // The Header widget is found by the object name set in CreateHeader. findChild returns null if
  // that name changes.
  const ShapePlace places[] = {
      {"Shape1", findChild<QWidget*>("Header"), QColor(0, 128, 128), 0},
      {"Shape2", resourceColumn_, QColor(192, 192, 192), 2},
      {"Shape3", notebook1_, QColor(192, 192, 192), 2},
      {"Shape4", status1_, QColor(192, 192, 192), 1},
      {"Shape5", status2_, QColor(192, 192, 192), 1},
  };
  // Each shape is kept in shapes_ so it can be shown later; all start hidden.
  for (const ShapePlace& place : places) {
    auto* shape = Named(new DecorationShape(place.behind, place.fill, Qt::black, place.margin), place.name);
    shape->hide();
    shapes_.push_back(shape);
  }
}

void TMain::ConnectControls() {
  // Four sources start a scan, and each passes itself as sender: the scan button, both Avvia
  // scansione items and a double click on the resource list.
  connect(speedButton1_, &QPushButton::clicked, this, [this] { SpeedButton1Click(speedButton1_); });
  connect(avviaScansione1_, &QAction::triggered, this, [this] { SpeedButton1Click(avviaScansione1_); });
  connect(avviaScansione2_, &QAction::triggered, this, [this] { SpeedButton1Click(avviaScansione2_); });
  connect(imgLBox2_, &QListWidget::itemDoubleClicked, this, [this] { SpeedButton1Click(imgLBox2_); });
  // The stop button, Stop scansione and Esci all go to SpeedButton2Click.
  connect(speedButton2_, &QPushButton::clicked, this, &TMain::SpeedButton2Click);
  connect(stopScansione1_, &QAction::triggered, this, &TMain::SpeedButton2Click);
  connect(esci1_, &QAction::triggered, this, &TMain::SpeedButton2Click);

  // currentChanged passes the new index. SelectTab counts on this signal to call TabSet1Click when
  // the index changes.
  connect(tabSet1_, &QTabBar::currentChanged, this, &TMain::TabSet1Click);
  connect(speedButton3_, &QToolButton::clicked, this, &TMain::SpeedButton3Click);
  connect(speedButton4_, &QToolButton::clicked, this, &TMain::SpeedButton4Click);
  connect(speedButton5_, &QToolButton::clicked, this, &TMain::SpeedButton5Click);
  connect(speedButton14_, &QToolButton::clicked, this, &TMain::SpeedButton14Click);
  connect(mostraSetup1_, &QAction::triggered, this, &TMain::mostraSetup1Click);
  connect(mostraReport1_, &QAction::triggered, this, &TMain::MostraReport1Click);
  connect(mostrapannello1_, &QAction::triggered, this, &TMain::Mostrapannello1Click);
  // activated fires only on a user's choice, not on a change made in code. The folder list then
  // moves to the chosen drive's text.
  connect(driveComboBox1_, &QComboBox::activated, this,
          [this](int index) { directoryListBox1_->setDirectory(driveComboBox1_->itemText(index)); });
  // Each change of folder updates the current-folder label and passes the folder to SyncDriveList.
  connect(directoryListBox1_, &DirectoryListBox::directoryChanged, this, [this](const QString& folder) {
    label20_->setText(folder);
    SyncDriveList(folder);
  });

  connect(salvaReport1_, &QAction::triggered, this, &TMain::SalvaReport1Click);
  connect(visualizzaLogfile1_, &QAction::triggered, this, &TMain::VisualizzaLogfile1Click);
  connect(allargafinestra1_, &QAction::triggered, this, &TMain::Allargafinestra1Click);
  connect(stampa1_, &QAction::triggered, this, &TMain::Stampa1Click);
  connect(contents1_, &QAction::triggered, this, &TMain::Contents1Click);
  connect(about1_, &QAction::triggered, this, &TMain::About1Click);

  // The sender tells the handler whether a menu item, which has already flipped its own check, or
  // the button started the change.
  connect(speedButton6_, &QToolButton::clicked, this, [this] { SpeedButton6Click(speedButton6_); });
  connect(attivatimer1_, &QAction::triggered, this, [this] { SpeedButton6Click(attivatimer1_); });
  connect(speedButton7_, &QToolButton::clicked, this, [this] { ModalitInternet1Click(speedButton7_); });
  connect(modalitInternet1_, &QAction::triggered, this, [this] { ModalitInternet1Click(modalitInternet1_); });
  connect(bitBtn1_, &QPushButton::clicked, this, &TMain::BitBtn1Click);
  connect(bitBtn2_, &QPushButton::clicked, this, &TMain::BitBtn2Click);

  connect(mostraKarvelon1_, &QAction::triggered, this, &TMain::MostraKarvelon1Click);
  connect(nascondiPannello1_, &QAction::triggered, this, &TMain::NascondiPannello1Click);
  connect(chiudiKarvelon1_, &QAction::triggered, this, &TMain::ChiudiKarvelon1Click);
  // The tray menu's items are brought up to date each time, just before it opens.
  connect(popupMenu1_, &QMenu::aboutToShow, this, &TMain::UpdateTrayMenu);

  // Timer1Timer runs on each timeout while the timer is active.
  connect(timer1_, &QTimer::timeout, this, &TMain::Timer1Timer);
}

}  // namespace kv
