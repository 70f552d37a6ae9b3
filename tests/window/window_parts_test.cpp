// The main window's small parts on their own: the notification tip, the
// archive progress in Status2, the catalogue texts and hints of a form, and
// the printout over several pages.

#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "catalogue/catalogue_record.h"
#include "tests/support/gui/gui_test.h"
#include "ui/mainwindow/report_printing.h"
#include "ui/mainwindow/status_panel.h"
#include "ui/mainwindow/tray_tip.h"
#include "ui/mainwindow/window_texts.h"

namespace kv::test {
namespace {

// Each case maps the running flag and the infected count to the tip. Any nonzero count gives the
// findings text, even while a scan runs; otherwise the running text, and otherwise the name.
TEST(TrayTip, ShowsFindingsThenTheRunningScanThenTheName) {
  const TrayTipTexts texts{"Totale virus:", "Scansione in corso..."};
  struct Case {
    bool running;
    std::uint32_t infected;
    QString tip;
  };
  const Case cases[] = {
      {false, 0, "Karvelon Antivirus"},
      {true, 0, "Scansione in corso..."},
      {false, 3, "Totale virus:3"},
      {true, 12, "Totale virus:12"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayTipText(texts, c.running, c.infected), c.tip) << c.tip.toStdString();

  // Both texts are 70 characters, so "y"×70 or "x"×70 plus "5" (71 characters) are cut to 63.
  const TrayTipTexts longTexts{QString(70, 'x'), QString(70, 'y')};
  EXPECT_EQ(TrayTipText(longTexts, true, 0).size(), 63);
  EXPECT_EQ(TrayTipText(longTexts, false, 5).size(), 63);
}

// The panel is first given a caption, then switched to drawing progress; a later caption must end
// that mode.
TEST(StatusPanel, DrawsTheMembersProgressUntilTheNextCaption) {
  StatusPanel status2;
  status2.resize(136, 20);
  status2.SetCaption("12.00.00");
  status2.ShowProgress(25, 100);
  ASSERT_TRUE(status2.ShowsProgress());
  const QImage drawn = status2.grab().toImage();
  const QRect area = status2.contentsRect();
  // At 25 of 100 the red fill covers only the left part of the content area: two pixels in from
  // the left, on the next-to-last row, is red, and the same row near the right edge is not.
  EXPECT_EQ(drawn.pixel(area.left() + 2, area.bottom() - 1), qRgb(255, 0, 0));
  EXPECT_NE(drawn.pixel(area.right() - 2, area.bottom() - 1), qRgb(255, 0, 0));

  // A plain caption replaces the progress drawing and becomes the panel's text.
  status2.SetCaption("done");
  EXPECT_FALSE(status2.ShowsProgress());
  EXPECT_EQ(status2.text(), "done");
}

// A catalogue of two messages in language 1, written by code.
std::string WriteCatalogue(const GuiFolder& folder) {
  const std::string texts[] = {"OK text", "Hint text"};
  const MessageNumber numbers[] = {1, 101};
  std::string bytes;
  // The texts follow both records, so the first text starts just past them and each later offset
  // adds the previous text's length. "OK text" is at 2 × kCatalogueRecordSize and "Hint text" is 7
  // bytes further on.
  std::uint32_t offset = 2 * kCatalogueRecordSize;
  for (int i = 0; i < 2; ++i) {
    // Each record holds the message number, language 1, the text's length and its offset from the
    // start of the file.
    const CatalogueRecordBytes record =
        EncodeCatalogueRecord({numbers[i], 1, std::uint16_t(texts[i].size()), offset});
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    offset += std::uint32_t(texts[i].size());
  }
  // The texts are appended in the same order the records point to them.
  for (const std::string& text : texts) bytes += text;
  return folder.Write("langua.ge", bytes);
}

using WindowTexts = GuiTest;

TEST_F(WindowTexts, NumbersBecomeCatalogueTextsAndOthersKeepTheirDesign) {
  MessageCatalogue catalogue(WriteCatalogue(folder));
  catalogue.SetLanguageNumber(1);
  QWidget form;
  auto* byLowBits = new QLabel("design", &form);
  // 65537 is 0x10001, and the label is expected to get message 1's text, so only the low 16 bits
  // choose the message.
  SetTag(*byLowBits, 65537);
  auto* untagged = new QPushButton("design", &form);
  auto* missing = new QLabel("design", &form);
  // No record has number 7, so the label is expected to end up empty rather than keep its design
  // text.
  SetTag(*missing, 7);
  auto* item = new QAction("design", &form);
  // Actions are numbered through their help context; context 0 leaves the design text untouched.
  SetHelpContext(*item, 1);
  auto* unnumbered = new QAction("&Internet", &form);
  SetHelpContext(*unnumbered, 0);
  // A hint can be a message number or a string. The string "101" is looked up like the number,
  // while "1010" has no record and is shown exactly as given.
  SetHint(*untagged, MessageNumber(101));
  SetHint(*byLowBits, QStringLiteral("1010"));
  SetHint(*item, QStringLiteral("101"));

  ApplyCatalogueTexts(form, catalogue);
  ApplyHints(form, catalogue);

  EXPECT_EQ(byLowBits->text(), "OK text");
  EXPECT_EQ(untagged->text(), "design");
  EXPECT_EQ(missing->text(), "");
  EXPECT_EQ(item->text(), "OK text");
  EXPECT_EQ(unnumbered->text(), "&Internet");
  EXPECT_EQ(untagged->toolTip(), "Hint text");
  EXPECT_EQ(untagged->statusTip(), "Hint text");
  EXPECT_EQ(byLowBits->toolTip(), "1010");
  EXPECT_EQ(item->statusTip(), "Hint text");
}

using ReportPrinting = GuiTest;

// Skipped rather than failed where pdftotext is not installed, since the PDF cannot be read back
// without it.
TEST_F(ReportPrinting, LongReportsGoOnOverSeveralPages) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is needed to read the printout";
  const QString pdf = QString::fromStdString(folder / "long.pdf");
  ReportList report;
  // 150 entries are more than one page holds, so the printout has to run onto a second page.
  for (int i = 1; i <= 150; ++i) report.AddReportEntry("line " + std::to_string(i), "", 0);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(PrintReport(printer, report, StatusWords{}));

  QProcess reader;
  reader.start(pdftotext, {pdf, "-"});
  ASSERT_TRUE(reader.waitForFinished(30000));
  // pdftotext separates pages with form feeds, so splitting on them gives one string per page.
  const QStringList pages = QString::fromUtf8(reader.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages.front().startsWith("Karvelon Antivirus"));
  EXPECT_TRUE(pages.back().contains("line 150"));
  int lines = 0;
  for (const QString& page : pages) lines += int(page.split('\n', Qt::SkipEmptyParts).size());
  // 151 is the 150 entries plus the title line the first page starts with.
  EXPECT_EQ(lines, 151);
}

}  // namespace
}  // namespace kv::test
