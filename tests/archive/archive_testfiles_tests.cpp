// ClamAV's harmless test files (Debian clamav-testfiles): which of them the
// reader opens, how their members read, and which hold clam.exe's bytes in
// a member. The table is
// what libarchive does with them, kept so that a change shows.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/archive/archive_test_support.h"
#include "tests/support/files/whole_files.h"

namespace kv::test {
namespace {

constexpr const char* kTestFiles = "/usr/share/clamav-testfiles";

struct Expected {
  const char* File;
  ArchiveStatus Open;
  ArchiveStatus Read;  // the first member read that was not Ok, else Ok
  bool HoldsClamExe;
};

// clang-format off
const Expected kExpected[] = {
#include "tests/archive/clamav_testfiles_table.inc"
};
// clang-format on

const char* StatusName(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Ok: return "Ok";
    case ArchiveStatus::End: return "End";
    case ArchiveStatus::NotAnArchive: return "NotAnArchive";
    case ArchiveStatus::Limit: return "Limit";
    case ArchiveStatus::Stopped: return "Stopped";
    case ArchiveStatus::Encrypted: return "Encrypted";
    case ArchiveStatus::Unsupported: return "Unsupported";
    case ArchiveStatus::Damaged: return "Damaged";
    case ArchiveStatus::Truncated: return "Truncated";
    case ArchiveStatus::NoMemory: return "NoMemory";
  }
  return "?";
}

TEST(ClamavTestfiles, EachFileOpensAndHoldsClamExeAsTheTableSays) {
  if (!std::filesystem::exists(std::string(kTestFiles) + "/clam.exe")) GTEST_SKIP() << "clamav-testfiles is missing";
  const std::string clamExe = ReadFile(std::string(kTestFiles) + "/clam.exe");
  std::vector<std::string> files;
  for (const auto& item : std::filesystem::directory_iterator(kTestFiles)) files.push_back(item.path().filename());
  std::sort(files.begin(), files.end());
  std::string actual;
  for (const std::string& file : files) {
    // ZIP archives are the ZIP reader's; libarchive reads them only for the
    // members of methods that reader does not decode.
    ArchiveReadOptions options;
    if (file.ends_with(".zip")) options.Formats = ArchiveFormats::ZipOnly;
    const ReadAllResult read = ReadAll(std::string(kTestFiles) + "/" + file, options);
    bool holds = false;
    ArchiveStatus first = ArchiveStatus::Ok;
    for (const ReadBack& back : read.Members) {
      holds |= back.Bytes.find(clamExe) != std::string::npos;
      if (first == ArchiveStatus::Ok) first = back.Status;
    }
    actual += std::string("    {\"") + file + "\", ArchiveStatus::" + StatusName(read.OpenStatus) +
              ", ArchiveStatus::" + StatusName(first) + ", " + (holds ? "true" : "false") + "},\n";
  }
  std::string expected;
  for (const Expected& row : kExpected) {
    expected += std::string("    {\"") + row.File + "\", ArchiveStatus::" + StatusName(row.Open) +
                ", ArchiveStatus::" + StatusName(row.Read) + ", " + (row.HoldsClamExe ? "true" : "false") + "},\n";
  }
  EXPECT_EQ(files.size(), 44u);
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace kv::test
