#include "scan/systemarea/system_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/window_reader.h"
#include "tests/driver/fixtures/scan_fixtures.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Sector;

// A drive whose device and sector reader the test makes up: the device is a
// file of sectors, the reader a shell script in the program folder that notes
// how it was started and copies a prepared file to "SAFEBOOT".
class SystemAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(context_.engine.database.LoadSignatures(test::BuiltProgramFolder()), LoadResult::Ok);
    context_.report = &report_;
    context_.programFolder = program_.Folder();
    context_.callbacks.SetStatus = [this](const std::string& text) { status_ = text; };
    SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());
    access_.ResolveDevice = [this](const std::string&) { return device_; };
    access_.DrainWatches = [this] { ++drains_; };
  }

  // The reader waits `sleepSeconds`, then writes `output` (nothing when null).
  void InstallReader(const std::optional<std::string>& output, int sleepSeconds = 0) {
    if (output) program_.Write("payload", *output);
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$1\" \"$(pwd -P)\" > started\n";
    if (sleepSeconds > 0) script += "sleep " + std::to_string(sleepSeconds) + "\n";
    if (output) script += "cat payload > SAFEBOOT\n";
    const std::string path = program_.Write(kSectorReaderName, script);
    fs::permissions(path, fs::perms::owner_all);
  }

  bool ReaderStarted() const { return fs::exists(program_.Path() / "started"); }

  void Check() { CheckSystemArea(context_, driveRoot_, access_, [](int n) { return "msg" + std::to_string(n); }); }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < report_.size(); ++i) {
      const ReportEntry& entry = *report_.at(i);
      EXPECT_EQ(entry.Flags, 0x00100001u);
      lines.push_back(std::string(entry.TextOrEmpty()) + "|" + std::string(entry.DetailOrEmpty()));
    }
    return lines;
  }

  test::ScratchFolder program_;
  test::ScratchFolder disk_;
  ScanContext context_;
  ReportList report_;
  SystemAreaAccess access_;
  std::optional<std::string> device_;
  std::string driveRoot_ = "/media/usb stick;$(touch x)/";
  std::string status_;
  int drains_ = 0;
};

const std::string kBoot = "Boot Sector |Karvelon test boot sector";
const std::string kPartition = "Partition |Karvelon test boot sector";

TEST_F(SystemAreaTest, ReadableDeviceMatchesTheBootSectorOnlyAndLeavesTheReaderAlone) {
  // A partition-like second sector on the device is never looked at.
  device_ = disk_.Write("disk.img", Sector(true) + Sector(true));
  InstallReader(Sector(true) + Sector(true));
  Check();
  EXPECT_EQ(Lines(), std::vector<std::string>{kBoot});
  EXPECT_EQ(context_.counters.InfectedFound, 1u);
  EXPECT_FALSE(ReaderStarted());
  EXPECT_EQ(status_, "msg189 boot sector " + driveRoot_);
  EXPECT_EQ(drains_, 1);
  EXPECT_EQ(context_.engine.window.Buffer, context_.engineBuffer.data());
}

TEST_F(SystemAreaTest, NoDeviceSkipsTheWholeCheck) {
  InstallReader(Sector(true));
  Check();
  EXPECT_TRUE(report_.empty());
  EXPECT_FALSE(ReaderStarted());
  EXPECT_EQ(status_, "");
  EXPECT_EQ(drains_, 0);
}

TEST_F(SystemAreaTest, ReaderGetsItsPathAndTheDriveRootAsArgumentsInTheProgramFolder) {
  device_ = disk_.Path().string() + "/missing-device";
  InstallReader(Sector(false));
  Check();
  ASSERT_TRUE(ReaderStarted());
  const std::string expected = program_.Folder() + kSectorReaderName + "\n" + driveRoot_ + "\n" +
                               fs::canonical(program_.Path()).string() + "\n";
  EXPECT_EQ(test::ReadFile(program_.Path() / "started"), expected);
  EXPECT_FALSE(fs::exists(program_.Path() / "x"));
  EXPECT_TRUE(report_.empty());
}

// What the sector reader's file gives when the device cannot be read.
struct ReaderCase {
  const char* name;
  std::string file;
  std::vector<std::string> lines;
};

TEST_F(SystemAreaTest, ReaderFileDecidesWhichSectorsAreMatched) {
  const std::string infectedStart = Sector(true).substr(0, 100);
  const ReaderCase cases[] = {
      {"both sectors infected", Sector(true) + Sector(true), {kBoot, kPartition}},
      {"partition only", Sector(false) + Sector(true), {kPartition}},
      {"clean", Sector(false) + Sector(false), {}},
      {"a boot sector alone", Sector(true), {kBoot}},
      // Short of 1024 bytes: the partition sector is not matched, even in part.
      {"boot and part of a partition", Sector(false) + Sector(true).substr(0, 100), {}},
      // Short of 512 bytes: matched with the rest of the sector zero.
      {"a short boot sector", infectedStart, {kBoot}},
      {"an empty file", "", {}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    report_.ClearReport();
    context_.counters = {};
    fs::remove(program_.Path() / "started");
    device_ = disk_.Write("short.img", Sector(true).substr(0, 511));  // a read short of a sector fails
    InstallReader(c.file);
    // What an earlier file left in the buffer must never be matched as a sector.
    std::fill(context_.engineBuffer.begin(), context_.engineBuffer.end(), 0);
    const std::string stale = Sector(true) + Sector(true);
    std::copy(stale.begin(), stale.end(), context_.engineBuffer.begin());
    Check();
    EXPECT_TRUE(ReaderStarted());
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(context_.counters.InfectedFound, c.lines.size());
  }
}

TEST_F(SystemAreaTest, NoMatchWhenTheReaderGivesNothingNew) {
  device_ = disk_.Path().string() + "/missing-device";
  const fs::path output = program_.Path() / kSectorReaderOutput;

  SCOPED_TRACE("an earlier check's file is not taken for this drive's sectors");
  program_.Write(kSectorReaderOutput, Sector(true));
  InstallReader(std::nullopt);
  Check();
  EXPECT_TRUE(ReaderStarted());
  EXPECT_TRUE(report_.empty());

  SCOPED_TRACE("a reader that overruns its time-out is killed and its file never read");
  access_.ReaderTimeout = std::chrono::milliseconds(200);
  InstallReader(Sector(true), 5);
  Check();
  EXPECT_TRUE(report_.empty());
  EXPECT_FALSE(fs::exists(output));

  SCOPED_TRACE("no reader at all");
  fs::remove(program_.Path() / kSectorReaderName);
  Check();
  EXPECT_TRUE(report_.empty());
  EXPECT_EQ(context_.counters.InfectedFound, 0u);
}

TEST_F(SystemAreaTest, AFifoInPlaceOfTheDeviceOrTheReaderFileIsNotWaitedOn) {
  const std::string fifo = disk_.Path().string() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  device_ = fifo;
  // The reader leaves a FIFO where its file should be.
  program_.Write(kSectorReaderName, "#!/bin/sh\nmkfifo SAFEBOOT\n");
  fs::permissions(program_.Path() / kSectorReaderName, fs::perms::owner_all);
  Check();
  EXPECT_TRUE(report_.empty());
  EXPECT_TRUE(fs::is_fifo(program_.Path() / kSectorReaderOutput));
}

}  // namespace
}  // namespace kv
