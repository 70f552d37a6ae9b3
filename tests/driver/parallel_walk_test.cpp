// The files of a folder scanned by several threads: the report, line for line
// and in order, and the counters are those of one thread; a stop ends the
// scan with nothing left in the temporary folder.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/driver/driver_test_support.h"
#include "tests/driver/fixtures/scan_trees.h"

namespace kv {
namespace {

using test::DriverHarness;

struct Scan {
  std::vector<std::string> lines;  // "text|detail|flags", in report order
  std::uint32_t seen = 0, scanned = 0, found = 0, archives = 0;
  bool operator==(const Scan&) const = default;
};

Scan ScanWith(DriverHarness& h, unsigned workers) {
  h.report.ClearReport();
  h.setup.Workers = workers;
  h.Driver().ScanResource(h.tree.Folder());
  Scan scan;
  for (std::size_t i = 0; i < h.report.size(); ++i) {
    const ReportEntry& entry = *h.report.at(i);
    scan.lines.push_back(std::string(entry.TextOrEmpty()) + "|" + std::string(entry.DetailOrEmpty()) + "|" +
                         std::to_string(entry.Flags));
  }
  const ScanCounters& c = h.context.counters;
  scan.seen = c.FilesSeen;
  scan.scanned = c.FilesScanned;
  scan.found = c.InfectedFound;
  scan.archives = c.ArchivesOpened;
  return scan;
}

TEST(ParallelWalkTest, SeveralThreadsMakeTheReportOfOne) {
  for (const test::ScanTree& tree : test::ScanTrees()) {
    SCOPED_TRACE(tree.Name);
    DriverHarness h;
    tree.Build(h.tree);
    const Scan one = ScanWith(h, 1);
    EXPECT_GT(one.found, 0u);
    EXPECT_EQ(ScanWith(h, 2), one);
    EXPECT_EQ(ScanWith(h, 5), one);
    EXPECT_EQ(h.temp.Listing(), "");
  }
}

TEST(ParallelWalkTest, AStopEndsTheScanWithItsCopiesRemoved) {
  DriverHarness h;
  for (const test::ScanTree& tree : test::ScanTrees()) tree.Build(h.tree);
  const Scan whole = ScanWith(h, 1);
  for (const int stopAfter : {1, 10, 40}) {
    SCOPED_TRACE("stop after " + std::to_string(stopAfter) + " pumps");
    int pumps = 0;
    h.onPump = [&] {
      if (++pumps == stopAfter) h.context.options.StopRequested = true;
    };
    const Scan stopped = ScanWith(h, 3);
    h.onPump = nullptr;
    EXPECT_LE(stopped.lines.size(), whole.lines.size());
    EXPECT_LT(stopped.seen, whole.seen);
    // What was reported is what one thread reports first.
    EXPECT_TRUE(std::equal(stopped.lines.begin(), stopped.lines.end(), whole.lines.begin()));
    EXPECT_EQ(h.temp.Listing(), "");
  }
}

// What a worker could not scan (here: no temporary folder for the copies of
// nested archives and documents) is said on the calling thread, in the order
// one thread says it.
TEST(ParallelWalkTest, WhatAWorkerPassesOverIsSaidAsOneThreadSaysIt) {
  DriverHarness h;
  for (const test::ScanTree& tree : test::ScanTrees()) tree.Build(h.tree);
  h.context.tempFolder = h.temp.Folder() + "missing/";
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> said;
  h.context.callbacks.PassedOver = [&](const std::string& path, const std::string&) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    said.push_back(path);
  };
  static_cast<void>(ScanWith(h, 1));
  const std::vector<std::string> one = said;
  EXPECT_FALSE(one.empty());
  for (const unsigned workers : {2u, 5u}) {
    said.clear();
    static_cast<void>(ScanWith(h, workers));
    EXPECT_EQ(said, one) << workers << " workers";
  }
}

}  // namespace
}  // namespace kv
