// Building the main window: the frame, the pages, the main menu and the
// notification-area menu. Captions given here are design texts; the catalogue
// replaces every one that carries a message number when the window is created.

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "controls/picturebox/picture_box.h"
#include "platform/paths/paths.h"
#include "ui/mainwindow/drives_page.h"
#include "ui/mainwindow/internet_page.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/new_controls.h"
#include "ui/mainwindow/report_page.h"
#include "ui/mainwindow/schedule_toggle.h"
#include "ui/mainwindow/status_panel.h"
#include "ui/mainwindow/update_notebook_page.h"
#include "ui/mainwindow/virus_list_page.h"

namespace kv {
namespace {

// Design size of the window in pixels. The maximum height equals the design height, and the
// maximum width is one pixel wider, so the user can shrink the window down to 319 by 171 but can
// hardly enlarge it.
constexpr int kWidth = 647;
constexpr int kHeight = 465;
constexpr int kMinWidth = 319;
constexpr int kMinHeight = 171;
constexpr int kMaxWidth = 648;
constexpr int kMaxHeight = 465;
// Fixed height of the header strip built in CreateHeader, where the labels are placed at absolute
// positions inside it.
constexpr int kHeaderHeight = 76;
// Fixed width of the left column that holds the resource list and the scan and exit buttons. The
// pages take whatever width remains.
constexpr int kResourceColumnWidth = 196;
// Width that the second status panel is fitted to. The first panel takes the rest of the bottom
// row.
constexpr int kStatus2Width = 136;
// Bits per pixel the pictures are chosen for when no screen is there to ask.
constexpr int kDepthWithoutScreen = 32;

// Gives the primary screen's bits per pixel. When Qt reports no primary screen, it gives
// kDepthWithoutScreen. The constructor uses it only when the setup names no colour depth.
int ScreenDepth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : kDepthWithoutScreen;
}

// Appends a '/' unless the folder already ends in one, so that file names can be joined straight
// on: "bin" becomes "bin/", and "bin/" stays as it is.
std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A sunken horizontal line. CreateBottomBar puts it above the status row to divide the pages from
// the status panels.
QFrame* NewBevel(const char* name, QWidget* parent) {
  auto* bevel = Named(new QFrame(parent), name);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  return bevel;
}

// Takes the setup by value and returns it with Message filled in, so it can be chained with
// WithWatchDrain. The lambda holds the catalogue by reference, so the catalogue must outlive every
// call the driver makes through Message.
ScanDriverSetup WithMessages(ScanDriverSetup setup, const MessageCatalogue& catalogue) {
  setup.Message = [&catalogue](int number) { return catalogue.GetDisplayText(static_cast<MessageNumber>(number)); };
  return setup;
}

// The system-area check changes files inside watched folders itself; the
// drain keeps those changes from being taken for downloads.
ScanDriverSetup WithWatchDrain(ScanDriverSetup setup, WatchTable& watches) {
  // The table is captured by reference. It has to live as long as the driver that may call
  // DrainWatches.
  setup.SystemArea.DrainWatches = [&watches] { watches.DrainWatches(); };
  return setup;
}

}  // namespace

// Fills only the location of the settings, the temporary folder and the resident socket path.
// Everything else stays default, so, for example, Interaction is left empty and the window creates
// its own.
MainWindowSetup MainWindowSetup::ForThisProgram() {
  MainWindowSetup setup;
  setup.Where = DefaultSettingsLocation();
  setup.TempFolder = kv::TempFolder();
  setup.ResidentSocket = DriverLink::kSystemSocketPath;
  return setup;
}

// The initialisers depend on one another. interaction_ binds either to the interaction the setup
// supplies or to *ownInteraction_, which is created only when none is supplied, so ownInteraction_
// must be built first. driver_ receives the setup's driver part with the message lookup and the
// watch drain attached, and both hold references to catalogue_ and watchTable_. services_ bundles
// references that every page receives, so all of them must outlive the pages.
TMain::TMain(MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent),
      setup_(std::move(setup)),
      ownInteraction_(setup_.Interaction ? nullptr : std::make_unique<UserInteraction>()),
      interaction_(setup_.Interaction ? *setup_.Interaction : *ownInteraction_),
      colourDepth_(setup_.ColourDepth.value_or(ScreenDepth())),
      catalogue_(setup_.Where.ProgramFolder + kLanguageFileName),
      driver_(context_, scanner_, WithMessages(WithWatchDrain(setup_.Driver, watchTable_), catalogue_)),
      runs_(
          context_.options, report_, words_,
          [this](int number) { return catalogue_.GetDisplayText(static_cast<MessageNumber>(number)); },
          [this](const std::string& entry) { return ScanOneResource(entry); }, *this),
      services_{.Catalogue = catalogue_,
                .Interaction = interaction_,
                .Busy = busy_,
                .LoadPicture = setup_.LoadPicture,
                .ColourDepth = colourDepth_,
                .ProgramFolder = WithSeparator(setup_.Where.ProgramFolder),
                .SettingsFile = setup_.Where.SettingsFile,
                .ShowError = [this](const std::string& text) { ShowError(text); }} {
  // Every widget, menu action and connection exists before FormCreate runs.
  CreateControls();
  FormCreate();
}

// The pages and the report windows are children of the window: Qt frees them
// with it. The report windows reach the report only when they paint, and the
// animations through guarded pointers, so their end needs nothing of what the
// window has freed before.
void TMain::SetApplicationTitle() { QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle)); }

// The qApp connections cut here include the focusChanged one made in ConnectControls.
TMain::~TMain() {
  // The application's signals (focus moves, activation) still come while the
  // base classes take the controls down; by then this window is gone.
  disconnect(qApp, nullptr, this, nullptr);
}

// The order of the calls matters. The timer and the menus come first because CreatePages hands
// timer1_, salvaReport1_, allargafinestra1_, modalitInternet1_ and attivatimer1_ to the pages and
// to the schedule toggle. The pages come before the resource column because the column takes its
// list from drivesPage_. CreateShapes needs the finished header, column, stack and status panels,
// and ConnectControls needs everything.
void TMain::CreateControls() {
  setObjectName("Main");
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  resize(kWidth, kHeight);
  setMinimumSize(kMinWidth, kMinHeight);
  setMaximumSize(kMaxWidth, kMaxHeight);
  setFont(DesignFont("Arial", 13, false, QFont::SansSerif));
  // Centres the window in the primary screen's available area. For a 1920×1040 area the centre is
  // (960,520). Subtracting the rect centre (323,232) of 647×465 gives a top-left of (637,288).
  // With no screen, the window is not moved.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // The interval is set here but the timer is not started. Its timeout is connected to Timer1Timer
  // in ConnectControls.
  timer1_ = Named(new QTimer(this), "Timer1");
  timer1_->setInterval(kTimerMilliseconds);
  CreateMenu();
  CreateTrayMenu();

  // The picture box is the central widget. The header, the body and the bottom bar are all laid
  // out on top of it, so the picture shows behind them.
  image3_ = Named(new PictureBox(PictureBox::Placement::TopLeft), "Image3");
  setCentralWidget(image3_);

  // The resource column keeps its fixed width on the left. The pages get stretch 1 and take all
  // the remaining width.
  auto* body = new QWidget(image3_);
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(6, 0, 6, 4);
  QWidget* pages = CreatePages();
  resourceColumn_ = CreateResourceColumn();
  resourceColumn_->setParent(body);
  pages->setParent(body);
  bodyLayout->addWidget(resourceColumn_);
  bodyLayout->addWidget(pages, 1);

  // No spacing and no margins are used. The header keeps its fixed height, the body takes all
  // extra height, and the bottom bar sits below the body.
  auto* frameLayout = new QVBoxLayout(image3_);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  frameLayout->addWidget(CreateHeader());
  frameLayout->addWidget(body, 1);
  frameLayout->addWidget(CreateBottomBar());

  CreateShapes();
  ConnectControls();
}

// The labels are positioned with move() rather than a layout, so their places in the header are
// fixed pixel offsets.
QWidget* TMain::CreateHeader() {
  auto* header = new QWidget(image3_);
  header->setObjectName("Header");
  header->setFixedHeight(kHeaderHeight);

  label1_ = NewLabel("Label1", "Karvelon", 0, header);
  label1_->setFont(DesignFont("Times New Roman", 32, true, QFont::Serif));
  SetTextColour(*label1_, QColor(kNavy));
  label1_->move(12, 6);

  // The design text "-" is a placeholder for the version text. The minimum width of 180 leaves
  // room for that longer text.
  label2_ = NewLabel("Label2", "-", msg::kVersion, header);
  label2_->move(16, 50);
  label2_->setMinimumWidth(180);

  label3_ = NewLabel("Label3", "AntiVirus ", 0, header);
  label3_->setFont(DesignFont("Courier New", 48, true, QFont::Monospace));
  SetTextColour(*label3_, Qt::white);
  label3_->move(236, 4);
  return header;
}

// The column is created without a parent. CreateControls reparents it into the body.
QWidget* TMain::CreateResourceColumn() {
  auto* column = new QWidget;
  column->setObjectName("ResourceColumn");
  column->setFixedWidth(kResourceColumnWidth);

  label19_ = NewLabel("Label19", "Risorse da Controllare", msg::kResourcesToCheck, column);
  SetTextColour(*label19_, QColor(kNavy));
  // The list belongs to the drives page, but setParent moves it into this column, so it appears
  // here and not on the page. For this reason drivesPage_ must already exist when this runs.
  TimgLBox* imgLBox2 = drivesPage_->ResourceList();
  imgLBox2->setParent(column);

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
  layout->addWidget(imgLBox2, 1);
  layout->addLayout(buttons);
  return column;
}

// Each page gets the shared services_. The report page and the internet page also get references
// to menu actions and to the timer, which therefore must already exist. Their Drives lambdas ask
// drivesPage_ each time they are called rather than copying the drives once.
QWidget* TMain::CreatePages() {
  auto* pages = new QWidget;
  auto* pagesLayout = new QVBoxLayout(pages);
  pagesLayout->setContentsMargins(0, 0, 0, 0);
  pagesLayout->setSpacing(0);
  notebook1_ = Named(new QStackedWidget(pages), "Notebook1");

  drivesPage_ = new DrivesPage(services_, notebook1_);
  reportPage_ = new ReportPage(services_,
                               ReportPageSources{.Report = report_,
                                                 .Words = words_,
                                                 .Strips = strips_,
                                                 .SalvaReport1 = salvaReport1_,
                                                 .Allargafinestra1 = allargafinestra1_,
                                                 .Driver = setup_.Driver.Link,
                                                 .Drives = [this] { return drivesPage_->Drives(); },
                                                 .ResidentSocket = setup_.ResidentSocket},
                               notebook1_);
  internetPage_ = new InternetPage(services_,
                                   InternetPageSources{.Watches = watchTable_,
                                                       .ModalitInternet1 = modalitInternet1_,
                                                       .Timer1 = timer1_,
                                                       .ReadMounts = setup_.Driver.ReadMounts,
                                                       .Drives = [this] { return drivesPage_->Drives(); }},
                                   notebook1_);
  virusListPage_ = new VirusListPage(services_, notebook1_);
  updatePage_ = new UpdateNotebookPage(services_, setup_.UpdateKey, notebook1_);
  // The order of insertion fixes the stack indexes: drives 0, report 1, internet 2, virus list 3,
  // update 4.
  for (QWidget* page : std::initializer_list<QWidget*>{drivesPage_, reportPage_, internetPage_, virusListPage_,
                                                       updatePage_})
    notebook1_->addWidget(page);
  // Links the drives page's SpeedButton6 with the "Attiva timer" menu action. attivatimer1_ comes
  // from CreateMenu, which has run before.
  schedule_ = std::make_unique<ScheduleToggle>(services_, *drivesPage_->SpeedButton6(), *attivatimer1_, this);

  // The tab bar sits under the stack with its tabs facing south. No tabs are added in this code.
  tabSet1_ = Named(new QTabBar(pages), "TabSet1");
  tabSet1_->setShape(QTabBar::RoundedSouth);
  tabSet1_->setExpanding(false);
  tabSet1_->setAutoFillBackground(true);
  pagesLayout->addWidget(notebook1_, 1);
  pagesLayout->addWidget(tabSet1_);
  return pages;
}

// The bar fills its background. It holds the bevel line above a row made of the two status panels.
QWidget* TMain::CreateBottomBar() {
  auto* bar = new QWidget(image3_);
  bar->setObjectName("BottomBar");
  bar->setAutoFillBackground(true);
  status1_ = NewLabel("status1", QString(), 0, bar);
  status1_->setFrameShape(QFrame::Panel);
  status1_->setFrameShadow(QFrame::Sunken);
  // With an Ignored horizontal policy and a minimum width of 1, a long file name cannot widen the
  // row past the window's maximum width. The label is cut short instead.
  status1_->setMinimumWidth(1);
  status1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // It shows file and member names, which are never markup.
  status1_->setTextFormat(Qt::PlainText);
  status2_ = Named(new StatusPanel(bar), "Status2");
  status2_->setFrameShape(QFrame::Panel);
  status2_->setFrameShadow(QFrame::Sunken);
  status2_->FitWidth(kStatus2Width);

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

// Both helpers rely on the numbers they are given. addMenu sets a help context only for numbers
// above 0, so the Internet menu, which passes 0, gets none. addItem always sets the help context,
// adds a shortcut only when one is given, and adds a hint only for numbers above 0.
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
    if (hint > 0) SetHint(*item, static_cast<MessageNumber>(hint));
    return item;
  };

  QMenu* file1 = addMenu("File1", "&File", msg::kMenuFile);
  avviaScansione1_ = addItem(file1, "AvviaScansione1", "&Avvia scansione", msg::kMenuStartScan,
                             QKeySequence("Ctrl+A"), msg::kHintStartScan);
  stopScansione1_ = addItem(file1, "StopScansione1", "S&top scansione", msg::kMenuStopScan, QKeySequence("Ctrl+C"));
  // Starts disabled. Nothing in this code enables it.
  stopScansione1_->setEnabled(false);
  mostraSetup1_ = addItem(file1, "mostraSetup1", "&Mostra setup", msg::kMenuShowSetup, QKeySequence("Ctrl+S"));
  esci1_ = addItem(file1, "Esci1", "&Esci", msg::kMenuExit);

  QMenu* report1 = addMenu("Report1", "&Report", msg::kMenuReport);
  mostraReport1_ = addItem(report1, "MostraReport1", "&Mostra report", msg::kMenuShowReport, QKeySequence("Ctrl+R"));
  salvaReport1_ = addItem(report1, "SalvaReport1", "&Salva report", msg::kMenuSaveReport, {}, msg::kHintSaveReport);
  // Checkable. The report page reads this action through ReportPageSources.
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
  attivatimer1_->setCheckable(true);
  // Checkable. The internet page receives this action through InternetPageSources, and
  // ConnectControls routes its trigger to ModalitInternet1Click.
  modalitInternet1_ = addItem(automatico1, "ModalitInternet1", "Modalità &Internet", msg::kMenuInternetMode,
                              QKeySequence("Ctrl+I"), msg::kHintInternetMode);
  modalitInternet1_->setCheckable(true);

  QMenu* opzioni1 = addMenu("Opzioni1", "&Opzioni", msg::kMenuOptions);
  controllaZipFiles1_ = addItem(opzioni1, "ControllaZipFiles1", "Controlla &Zip files", msg::kMenuCheckZipFiles, {},
                                msg::kHintCheckArchives);
  controllaZipFiles1_->setCheckable(true);
  // Archives are checked by default.
  controllaZipFiles1_->setChecked(true);
  // Off at first: the extensions decide which files are scanned, as always.
  controllaTuttiFile1_ = addItem(opzioni1, "ControllaTuttiFile1", "Controlla &tutti i file", msg::kMenuScanAllFiles,
                                 {}, msg::kHintScanAllFiles);
  controllaTuttiFile1_->setCheckable(true);
  controllasottocartelle1_ = addItem(opzioni1, "Controllasottocartelle1", "Controlla &sottocartelle",
                                     msg::kMenuCheckSubfolders, {}, msg::kHintCheckSubfolders);
  controllasottocartelle1_->setCheckable(true);
  // Subfolders are checked by default.
  controllasottocartelle1_->setChecked(true);

  QMenu* help1 = addMenu("Help1", "&Help", msg::kMenuHelp);
  contents1_ = addItem(help1, "Contents1", "&Contents", msg::kMenuContents);
  about1_ = addItem(help1, "About1", "&About...", msg::kMenuAbout);
}

// The tray menu's items carry help contexts but no shortcuts or hints. UpdateTrayMenu is connected
// to aboutToShow, so it runs each time before the menu opens.
void TMain::CreateTrayMenu() {
  popupMenu1_ = Named(new QMenu(this), "PopupMenu1");
  auto addItem = [this](const char* name, const char* design, MessageNumber number) {
    QAction* item = Named(popupMenu1_->addAction(QString::fromLatin1(design)), name);
    SetHelpContext(*item, number);
    return item;
  };
  mostraKarvelon1_ = addItem("MostraKarvelon1", "Mostra Karvelon", msg::kTrayShow);
  nascondiPannello1_ = addItem("NascondiPannello1", "Nascondi Pannello", msg::kTrayHide);
  popupMenu1_->addSeparator();
  avviaScansione2_ = addItem("AvviaScansione2", "Avvia Scansione", msg::kTrayStartScan);
  popupMenu1_->addSeparator();
  chiudiKarvelon1_ = addItem("ChiudiKarvelon1", "Chiudi Karvelon", msg::kTrayClose);
}

// Must run after the layout is built. The header is found by the object name "Header" that
// CreateHeader gives it, and findChild returns null if that name changes. Every shape is kept in
// shapes_ so it can be shown later.
void TMain::CreateShapes() {
  // Stand-ins for the pictures on screens of 16 colours or fewer: hidden
  // until the colour depth asks for them.
  struct ShapePlace {
    const char* name;
    QWidget* behind;
    QColor fill;
    int margin;
  };
  const ShapePlace places[] = {
      {"Shape1", findChild<QWidget*>("Header"), QColor(0, 128, 128), 0},
      {"Shape2", resourceColumn_, QColor(192, 192, 192), 2},
      {"Shape3", notebook1_, QColor(192, 192, 192), 2},
      {"Shape4", status1_, QColor(192, 192, 192), 1},
      {"Shape5", status2_, QColor(192, 192, 192), 1},
  };
  // Each shape is drawn behind its widget with the listed fill, a black outline and the listed
  // margin.
  for (const ShapePlace& place : places) {
    auto* shape = Named(new DecorationShape(place.behind, place.fill, Qt::black, place.margin), place.name);
    shape->hide();
    shapes_.push_back(shape);
  }
}

// Several controls share a handler. The scan button, both "Avvia scansione" actions and a
// double-click in the resource list all go to SpeedButton1Click, each passing itself as the
// sender. The stop, exit and "Esci" controls all go to SpeedButton2Click.
void TMain::ConnectControls() {
  TimgLBox* imgLBox2 = drivesPage_->ResourceList();
  connect(speedButton1_, &QPushButton::clicked, this, [this] { SpeedButton1Click(speedButton1_); });
  connect(avviaScansione1_, &QAction::triggered, this, [this] { SpeedButton1Click(avviaScansione1_); });
  connect(avviaScansione2_, &QAction::triggered, this, [this] { SpeedButton1Click(avviaScansione2_); });
  connect(imgLBox2, &QListWidget::itemDoubleClicked, this, [this, imgLBox2] { SpeedButton1Click(imgLBox2); });
  // This is the qApp connection that the destructor removes.
  connect(qApp, &QApplication::focusChanged, this, &TMain::FocusChanged);
  connect(speedButton2_, &QPushButton::clicked, this, &TMain::SpeedButton2Click);
  connect(stopScansione1_, &QAction::triggered, this, &TMain::SpeedButton2Click);
  connect(esci1_, &QAction::triggered, this, &TMain::SpeedButton2Click);

  connect(tabSet1_, &QTabBar::currentChanged, this, &TMain::TabSet1Click);
  connect(mostraSetup1_, &QAction::triggered, this, &TMain::mostraSetup1Click);
  connect(mostraReport1_, &QAction::triggered, this, &TMain::MostraReport1Click);
  connect(mostrapannello1_, &QAction::triggered, this, &TMain::Mostrapannello1Click);

  connect(salvaReport1_, &QAction::triggered, this, &TMain::SalvaReport1Click);
  connect(visualizzaLogfile1_, &QAction::triggered, this, &TMain::VisualizzaLogfile1Click);
  connect(allargafinestra1_, &QAction::triggered, this, &TMain::Allargafinestra1Click);
  connect(stampa1_, &QAction::triggered, this, &TMain::Stampa1Click);
  // A choice made on the report page about an infected file is handed on to the window.
  connect(reportPage_, &ReportPage::ActionChosen, this, &TMain::InfectedFileAction);
  connect(contents1_, &QAction::triggered, this, &TMain::Contents1Click);
  connect(about1_, &QAction::triggered, this, &TMain::About1Click);

  QToolButton* speedButton6 = drivesPage_->SpeedButton6();
  // The drives page's button and the "Attiva timer" action both reach SpeedButton6Click, which is
  // told which of the two was used.
  connect(speedButton6, &QToolButton::clicked, this, [this, speedButton6] { SpeedButton6Click(speedButton6); });
  connect(attivatimer1_, &QAction::triggered, this, [this] { SpeedButton6Click(attivatimer1_); });
  connect(modalitInternet1_, &QAction::triggered, this, [this] { ModalitInternet1Click(modalitInternet1_); });

  connect(mostraKarvelon1_, &QAction::triggered, this, &TMain::MostraKarvelon1Click);
  connect(nascondiPannello1_, &QAction::triggered, this, &TMain::NascondiPannello1Click);
  connect(chiudiKarvelon1_, &QAction::triggered, this, &TMain::ChiudiKarvelon1Click);
  connect(popupMenu1_, &QMenu::aboutToShow, this, &TMain::UpdateTrayMenu);

  // Nothing here starts timer1_, so Timer1Timer runs only once other code starts the timer.
  connect(timer1_, &QTimer::timeout, this, &TMain::Timer1Timer);
}

}  // namespace kv
