// What a desktop user expects of the window beyond its own pages: toggles
// that show whether they are on, the notification-area icon's click, the
// whole text of a long line as a tooltip, and desktop notifications of the
// findings of scans the user did not start.

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "tests/window/notification_service.h"
#include "tests/window/window_test_support.h"
#include "ui/mainwindow/scan_request.h"

namespace kv::test {
namespace {

constexpr QRgb kNavy = qRgb(0, 0, 128);
constexpr QRgb kSilver = qRgb(192, 192, 192);

class DesktopTest : public WindowTest {
 protected:
  // The tooltip that pointing at `row` of `list` shows; empty when none.
  static QString TipOf(TimgLBox& list, int row) {
    QToolTip::hideText();  // the tip fades out on a timer
    for (int round = 0; round < 100 && QToolTip::isVisible(); ++round) RunEventsFor(10);
    list.scrollToItem(list.item(row));
    const QPoint at = list.visualItemRect(list.item(row)).center();
    QHelpEvent pointing(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &pointing);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

TEST_F(DesktopTest, TheTogglesLookDownWhenOnAndUpWhenOffAtEveryColourDepth) {
  for (int depth : {4, 8, 32}) {
    window_.reset();
    Window(depth);
    for (const char* name : {"SpeedButton6", "SpeedButton7"}) {
      auto* toggle = Find<QToolButton>(name);
      toggle->setChecked(false);
      const QImage off = toggle->grab().toImage();
      toggle->setChecked(true);
      const QImage on = toggle->grab().toImage();
      const QPoint middle = toggle->rect().center();
      // Off: the face shows in the middle of an empty ring; on: the mark fills it.
      EXPECT_EQ(off.pixel(middle) & 0xFFFFFF, kSilver & 0xFFFFFF) << name << " at " << depth << " bits";
      EXPECT_EQ(on.pixel(middle + QPoint(1, 1)) & 0xFFFFFF, kNavy & 0xFFFFFF) << name << " at " << depth << " bits";
      // Raised when off (light top-left edge), sunken when on (dark top-left edge).
      EXPECT_GT(qGray(off.pixel(0, 0)), 200) << name;
      EXPECT_LT(qGray(on.pixel(0, 0)), 150) << name;
    }
  }
}

TEST_F(DesktopTest, ALeftClickOnTheTrayIconHidesAndShowsTheWindow) {
  TMain& window = Window();
  QSystemTrayIcon* tray = window.TrayIcon();
  ASSERT_NE(tray, nullptr);
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(window.isVisible());
  // Other reasons (the context menu's right click) leave the window as it is.
  emit tray->activated(QSystemTrayIcon::Context);
  EXPECT_FALSE(window.isVisible());
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window.isVisible());

  window.showMinimized();
  emit tray->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(DesktopTest, LongResourceEntriesShowTheirWholeTextAsATooltip) {
  const std::string longEntry = "/" + std::string(120, 'a') + "/" + std::string(60, 'b') + "/";
  WriteResourceList({"/short/", longEntry});
  Window();
  auto* imgLBox2 = Find<TimgLBox>("imgLBox2");
  EXPECT_EQ(TipOf(*imgLBox2, 1), QString::fromStdString(longEntry));
  // A line that fits keeps the list's own tooltip, its hint.
  EXPECT_EQ(TipOf(*imgLBox2, 0), imgLBox2->toolTip());
}

TEST_F(DesktopTest, LongReportLinesShowTheLineAndItsFindingAsATooltip) {
  const std::string deep = folder.MakeFolder("sample/" + std::string(90, 'd'));
  folder.Write("sample/" + std::string(90, 'd') + "/eicar.com", EicarText());
  WriteResourceList({deep});
  Window();
  Find<QPushButton>("SpeedButton1")->click();

  auto* memo1 = Find<TimgLBox>("Memo1");
  const std::vector<std::string> lines = ReportLines();
  const auto finding = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.find("eicar.com") != std::string::npos; });
  ASSERT_NE(finding, lines.end());
  const int row = int(finding - lines.begin());
  EXPECT_EQ(TipOf(*memo1, row), QString::fromStdString(*finding));
  // The summary's count sits in its column: the short line shows no tooltip
  // of its own (the report has no hint).
  EXPECT_EQ(TipOf(*memo1, int(lines.size()) - 3), QString());
}

TEST_F(DesktopTest, HelpContentsOpensTheManualInTheWindowsLanguageElseInEnglish) {
  struct Case {
    int language;
    std::vector<const char*> manuals;  // in the program folder
    bool desktopOpens;
    const char* opened;  // the manual handed to the desktop; none: not one was there
    bool box;            // the message box saying no manual could be opened
  };
  const Case cases[] = {
      {2, {"manual-en.html", "manual-it.html"}, true, "manual-en.html", false},
      {1, {"manual-en.html", "manual-it.html"}, true, "manual-it.html", false},
      {4, {"manual-en.html", "manual-it.html"}, true, "manual-en.html", false},  // no German page
      {1, {"manual-en.html"}, true, "manual-en.html", false},
      {1, {}, true, nullptr, true},
      {2, {"manual-en.html", "manual-it.html"}, false, "manual-en.html", true},  // no handler
  };
  for (const Case& c : cases) {
    window_.reset();
    for (const char* name : {"manual-en.html", "manual-it.html"}) std::filesystem::remove(ProgramFolder() + name);
    for (const char* name : c.manuals) folder.Write(std::string("program/") + name, "<html></html>");
    folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=" + std::to_string(c.language) + "\r\n");
    dialogs.opened.clear();
    dialogs.desktopOpens = c.desktopOpens;
    QString boxText;
    dialogs.On("ManualBox", [&boxText](QDialog& box) {
      boxText = static_cast<QMessageBox&>(box).text();
      return int(QMessageBox::Ok);
    });
    Window();
    Find<QAction>("Contents1")->trigger();

    const std::string label = "language " + std::to_string(c.language) + ", " + std::to_string(c.manuals.size()) +
                              " manuals, desktop " + (c.desktopOpens ? "opens" : "fails");
    if (c.opened)
      EXPECT_EQ(dialogs.opened, std::vector<QString>{QString::fromStdString(ProgramFolder() + c.opened)}) << label;
    else
      EXPECT_TRUE(dialogs.opened.empty()) << label;
    if (c.box) {
      const std::string expected = Text(msg::kManualNotOpened) + "\n" + ProgramFolder() +
                                   (c.language == 2 ? "manual-en.html" : "manual-it.html");
      EXPECT_EQ(boxText.toStdString(), expected) << label;
    } else {
      EXPECT_TRUE(boxText.isEmpty()) << label;
    }
  }
}

TEST(UserManual, ShipsInTheProgramFolderInEnglishAndItalian) {
  for (const char* name : {"manual-en.html", "manual-it.html"}) {
    const std::string page = test::ReadFile(std::string(KV_PROGRAM_DIR) + "/" + name);
    for (const char* section : {"first-start", "resources", "scanning", "report", "schedule", "internet", "update",
                                "command-line"})
      EXPECT_NE(page.find(std::string("id=\"") + section + "\""), std::string::npos) << name << " " << section;
  }
}

// The findings of a request run (as the schedule or a watched folder posts
// it) with a private notification service on the window's bus.
class NotificationTest : public WindowTest {
 protected:
  NotificationTest() : bus(folder.Folder()) {}

  void SetUp() override {
    ASSERT_FALSE(bus.Address().isEmpty()) << bus.Error().toStdString();
    notificationBus = bus.Address().toStdString();
  }

  // A sample folder with one infected file, whose name reads as markup.
  std::string InfectedSample() {
    const std::string sample = folder.MakeFolder("sample");
    folder.Write("sample/eicar<b>&1.com", EicarText());
    WriteResourceList({sample});
    return sample + "eicar<b>&1.com";
  }

  void RunScanRequest(TMain& window) {
    PostScanRequest(window, -1, ScanRequestList::Resources);
    QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  }

  PrivateBus bus;
};

TEST_F(NotificationTest, FindingsOfARequestRunReachTheDesktopBesideTheQuestion) {
  struct Case {
    QStringList capabilities;
    bool escaped;
  };
  for (const Case& c : {Case{{"body", "body-markup"}, true}, Case{{"body"}, false}}) {
    NotificationService service(bus.Address(), c.capabilities);
    ASSERT_TRUE(service.Registered());
    window_.reset();
    dialogs.shown.clear();
    const std::string infected = InfectedSample();
    TMain& window = Window();
    RunScanRequest(window);

    ASSERT_TRUE(service.WaitForNotice(10000)) << c.capabilities.join(",").toStdString();
    ASSERT_EQ(service.notices.size(), 1u);
    const ReceivedNotice& notice = service.notices.front();
    const QString file = QString::fromStdString(infected);
    EXPECT_EQ(notice.Application, "Karvelon antivirus");
    EXPECT_EQ(notice.Summary, QString::fromStdString(Text(msg::kQuestionCaption)));
    EXPECT_EQ(notice.Body, QString::fromStdString(Text(msg::kTipFindings)) + " 1\n" +
                               (c.escaped ? file.toHtmlEscaped() : file));
    EXPECT_EQ(notice.Hints.value("desktop-entry").toString(), "karvelon");
    // The question is still asked.
    EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "Question"), 1);
    folder.Write("sample/eicar<b>&1.com", "");
  }
}

TEST_F(NotificationTest, AScanTheUserStartedRaisesNoNotification) {
  NotificationService service(bus.Address(), {"body"});
  ASSERT_TRUE(service.Registered());
  InfectedSample();
  Window();
  Find<QPushButton>("SpeedButton1")->click();
  ASSERT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "Question"), 1);
  RunEventsFor(300);
  EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(NotificationTest, WithoutAServiceOrWithOneThatNeverAnswersNothingWaits) {
  // No service on the bus: the run ends, with its question, and nothing is sent.
  InfectedSample();
  TMain& window = Window();
  RunScanRequest(window);
  EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "Question"), 1);
  RunEventsFor(300);

  // A service that takes the call and never answers: the run does not wait
  // for it, and no notification follows an unanswered question.
  NotificationService silent(bus.Address(), {"body"}, false);
  ASSERT_TRUE(silent.Registered());
  RunScanRequest(window);
  EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "Question"), 2);
  RunEventsFor(300);
  EXPECT_EQ(silent.calls, QStringList{"GetCapabilities"});
  EXPECT_TRUE(silent.notices.empty());
}

}  // namespace
}  // namespace kv::test
