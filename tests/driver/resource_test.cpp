// One resource-list entry: what is set up around it and undone after it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/driver/driver_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DriverHarness;
using test::EicarText;

TEST(ResourceTest, AFileEntryIsScannedWhateverItsExtensionAndKeepsItsCase) {
  DriverHarness h;
  const std::string file = h.tree.Write("Read Me.TXT", EicarText());
  h.Driver().ScanResource(file);
  EXPECT_EQ(h.context.counters.FilesSeen, 1u);
  EXPECT_EQ(h.context.counters.FilesScanned, 1u);
  EXPECT_EQ(h.Findings(), std::vector<std::string>{file + "|EICAR test file"});
  EXPECT_EQ(h.entryScanning, (std::vector<bool>{true, false}));
  EXPECT_FALSE(h.context.options.ScanRunning);
}

TEST(ResourceTest, HoldAndReleaseBracketEveryEntry) {
  DriverHarness h;
  test::FakeResidentScanner resident(h.socketPath);
  ASSERT_TRUE(resident.Listening());
  const std::string file = h.tree.Write("a.com", EicarText());
  ScanDriver driver = h.Driver();
  for (const std::string& entry : {file, h.tree.Folder(), h.tree.Folder() + "missing/"}) driver.ScanResource(entry);
  EXPECT_EQ(resident.Codes(), (std::vector<unsigned>{1, 2, 1, 2, 1, 2}));
}

// A program folder holding the built database less one file.
struct MissingFileCase {
  const char* file;
};

// The entry ends at once, but not silently: it is named as not scanned, in
// the catalogue's words, and its counters say so, so that no summary of
// zeros passes for a clean entry.
TEST(ResourceTest, AnIncompleteDatabaseEndsTheEntryAndSaysSo) {
  for (const MissingFileCase c : {MissingFileCase{"tbl02.nam"}, MissingFileCase{"Matrix.DLL"}}) {
    SCOPED_TRACE(c.file);
    DriverHarness h;
    test::FakeResidentScanner resident(h.socketPath);
    test::ScratchFolder program;
    for (const char* name : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam"}) {
      if (std::string(name) != c.file) fs::copy_file(h.context.programFolder + name, program.Path() / name);
    }
    h.context.programFolder = program.Folder();
    h.context.options.StopRequested = true;
    h.context.counters.FilesSeen = 7;
    h.tree.Write("a.com", EicarText());
    std::vector<std::string> said;
    h.context.callbacks.PassedOver = [&](const std::string& path, const std::string& reason) {
      said.push_back(path + ": " + reason);
    };
    h.Driver().ScanResource(h.tree.Folder());
    ASSERT_EQ(h.report.size(), 1u);
    EXPECT_EQ(h.report.at(0)->TextOrEmpty(), h.tree.Folder());
    EXPECT_TRUE(h.report.at(0)->DetailOrEmpty().starts_with("msg517 (" + program.Folder() + ": "))
        << h.report.at(0)->DetailOrEmpty();
    EXPECT_EQ(h.report.at(0)->Flags, ReportFlags::rfNotScanned | ReportFlags::EngineColumn);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with(h.tree.Folder() + ": not scanned: the signature database could not be loaded ("))
        << said[0];
    EXPECT_TRUE(h.context.counters.DatabaseNotLoaded);
    EXPECT_EQ(h.context.counters.FilesSeen, 0u);
    EXPECT_FALSE(h.context.options.StopRequested);
    EXPECT_FALSE(h.context.options.ScanRunning);
    EXPECT_FALSE(h.context.engine.database.IsLoaded());
    EXPECT_TRUE(h.entryScanning.empty());
    EXPECT_TRUE(resident.Codes().empty());
  }
}

// A FIFO or socket named as an entry is never opened (a FIFO would block the
// scan), and that it was not scanned is said.
TEST(ResourceTest, AnEntryThatIsNoRegularFileIsNamed) {
  DriverHarness h;
  const std::string fifo = h.tree.Folder() + "pipe.com";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> said;
  h.context.callbacks.PassedOver = [&](const std::string& path, const std::string& reason) {
    said.push_back(path + ": " + reason);
  };
  h.Driver().ScanResource(fifo);
  EXPECT_EQ(h.Findings(), (std::vector<std::string>{fifo + "|msg505"}));
  EXPECT_EQ(said, (std::vector<std::string>{fifo + ": not scanned: it is not a regular file (a FIFO, socket or device)"}));
  EXPECT_EQ(h.context.counters.FilesSeen, 1u);
  EXPECT_EQ(h.context.counters.FilesScanned, 0u);
}

// Where Stop is pressed, and what the entry has counted by then.
struct StopCase {
  const char* name;
  bool atFirstPump;  // else while the first file is being scanned
  std::uint32_t seen;
};

TEST(ResourceTest, StopEndsTheWalkBeforeTheNextEntryAndTheEntryIsStillUndone) {
  for (const StopCase c : {StopCase{"at the first pump", true, 0}, StopCase{"during a file", false, 1}}) {
    SCOPED_TRACE(c.name);
    DriverHarness h;
    test::FakeResidentScanner resident(h.socketPath);
    for (const char* name : {"a1.com", "a2.com", "a3.com", "sub/b1.com", "sub/b2.com"}) h.tree.Write(name, EicarText());
    int pumpsAtStop = -1;
    auto stop = [&] {
      if (pumpsAtStop >= 0) return;
      h.context.options.StopRequested = true;
      pumpsAtStop = h.pumps;
    };
    (c.atFirstPump ? h.onPump : h.onStatus) = stop;

    ScanDriver driver = h.Driver();
    driver.ScanResource(h.tree.Folder());
    EXPECT_EQ(h.pumps, pumpsAtStop);  // not one more entry was taken
    EXPECT_EQ(h.context.counters.FilesSeen, c.seen);
    EXPECT_EQ(h.context.counters.InfectedFound, c.seen);
    EXPECT_FALSE(h.context.options.ScanRunning);
    EXPECT_EQ(h.entryScanning, (std::vector<bool>{true, false}));
    EXPECT_EQ(resident.Codes(), (std::vector<unsigned>{1, 2}));

    SCOPED_TRACE("the next entry starts with Stop cleared");
    h.onPump = h.onStatus = nullptr;
    driver.ScanResource(h.tree.Folder());
    EXPECT_EQ(h.context.counters.FilesSeen, 5u);
  }
}

}  // namespace
}  // namespace kv
