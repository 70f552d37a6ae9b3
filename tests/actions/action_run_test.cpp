// The run over the report: which entries are acted upon, one pump per entry,
// and the resident scanner held for the whole run.

#include <gtest/gtest.h>

#include <vector>

#include "actions/action_run.h"
#include "tests/actions/action_test_support.h"

namespace kv::test {
namespace {

using namespace ReportFlags;

// The report has seven rows: a header, A.EXE, B.ZIP, the member C.COM, the boot sector, the
// summary D.EXE and a blank row. Every row is pumped and reported done. Only A.EXE and B.ZIP are
// shown and deleted, and the other rows keep their flags.
TEST(ActionRunTest, ActsOnInfectedFilesAndArchivesOnlyWithTheDriverHeld) {
  ScratchFolder scratch;
  FakeResidentScanner scanner(scratch / "driver.sock");
  for (const char* name : {"A.EXE", "B.ZIP", "C.COM", "D.EXE"}) WriteFile(scratch / name, name);

  ReportList report;
  report.AddReportEntry("Karvelon report", "", 0);
  AddScannedFile(report, scratch / "A.EXE", 0x00010001);
  AddScannedFile(report, scratch / "B.ZIP", 0x00040001, "");
  AddScannedFile(report, scratch / "C.COM", 0x00020001);  // a member, named like a file
  report.AddReportEntry("Boot Sector ", "BOOT", 0x00100001);
  AddScannedFile(report, scratch / "D.EXE", 0x0080008C, "");  // a summary line
  report.AddReportEntry("", "", 0);

  int pumps = 0;
  std::vector<std::string> targets;
  std::vector<std::size_t> done;
  ActionHooks hooks;
  hooks.Pump = [&pumps] { ++pumps; };
  hooks.ShowTarget = [&targets](const std::string& path) { targets.push_back(path); };
  hooks.EntryDone = [&done](std::size_t index) { done.push_back(index); };

  ActionRequest request;
  request.Action = InfectedFileAction::Delete;
  EXPECT_EQ(RunInfectedFileAction(report, request, DriverLink(scanner.path()), hooks), ActionRunEnd::Completed);

  // Codes drains every connection made during the run, so a single hold and release means the
  // driver was held once for the whole run, not once per entry.
  EXPECT_EQ(scanner.Codes(), (std::vector<std::uint32_t>{DriverLink::DriverHold, DriverLink::DriverRelease}));
  // There is one pump per row, including the header, boot sector, summary and blank rows: seven in
  // all.
  EXPECT_EQ(pumps, 7);
  EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(targets, (std::vector<std::string>{scratch / "A.EXE", scratch / "B.ZIP"}));
  EXPECT_EQ(report.at(1)->Flags, 0x00010001 | rfDeleted);
  EXPECT_EQ(report.at(2)->Flags, 0x00040001 | rfDeleted);
  EXPECT_EQ(report.at(3)->Flags, 0x00020001u);
  EXPECT_EQ(report.at(5)->Flags, 0x0080008Cu);
  EXPECT_TRUE(Exists(scratch / "C.COM"));
  EXPECT_TRUE(Exists(scratch / "D.EXE"));
}

// Three identical rows are listed, and the second pump clears the report. The run still ends
// Completed, with only two pumps, so nothing was read from the emptied list. The driver path has
// no listener, and the run carries on without it.
TEST(ActionRunTest, AReportClearedDuringAPumpIsNotReadAfterwards) {
  ScratchFolder scratch;
  WriteFile(scratch / "A.EXE", "virus");
  ReportList report;
  for (int i = 0; i < 3; ++i) AddScannedFile(report, scratch / "A.EXE", 0x00010001);

  int pumps = 0;
  ActionHooks hooks;
  // A scan started meanwhile empties the report.
  hooks.Pump = [&] {
    if (++pumps == 2) report.ClearReport();
  };
  ActionRequest request;
  request.Action = InfectedFileAction::ChangeExtension;
  EXPECT_EQ(RunInfectedFileAction(report, request, DriverLink(scratch / "nobody.sock"), hooks),
            ActionRunEnd::Completed);
  EXPECT_EQ(pumps, 2);
  // The first row was acted on before the clear: ChangeExtension turned A.EXE into A.VXE.
  EXPECT_TRUE(Exists(scratch / "A.VXE"));
}

}  // namespace
}  // namespace kv::test
