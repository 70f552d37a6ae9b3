#pragma once
// Fixtures of the action tests (besides the shared scratch folder and whole
// files): a stand-in for the resident scanner, an outside cleaner written
// as a shell script, and a file size limit that makes writes fail half-way.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_list.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {

// A report line for the file at `path` as a scan of its folder would make it:
// with the origin that leads an action back to it.
ReportEntry ScannedEntry(const std::string& path, std::uint32_t flags, const std::string& detail = "EICAR");

// Adds such a line to `report`.
ReportEntry& AddScannedFile(ReportList& report, const std::string& path, std::uint32_t flags,
                            const std::string& detail = "EICAR");

// Scans `resource` (a folder ending in "/", or a file) with the built
// database as a window's scan would, and adds the findings to `report`.
void ScanInto(ReportList& report, const std::string& resource, unsigned workers = 1);

// Bytes 0, 1, 2, ... wrapping at 251, so a block copied to the wrong place shows.
std::string PatternBytes(std::size_t size);

// A resident scanner stand-in listening on a Unix socket: it never blocks, and
// Codes() collects what every connection made so far has sent.
class FakeResidentScanner {
 public:
  explicit FakeResidentScanner(std::string path);
  ~FakeResidentScanner();
  FakeResidentScanner(const FakeResidentScanner&) = delete;
  FakeResidentScanner& operator=(const FakeResidentScanner&) = delete;

  const std::string& path() const { return path_; }
  std::vector<std::uint32_t> Codes();

 private:
  std::string path_;
  int fd_ = -1;
};

// Writes `programFolder` + "RTML.EXE": a script that writes its working folder
// and its first argument, one a line, to "args.txt" in its working folder, then runs
// `tail` (such as "exit 1" or "exec sleep 30").
void WriteCleaner(const std::string& programFolder, std::string_view tail);

// Lowers this process's file size limit for its lifetime, with SIGXFSZ
// ignored, so that a write past the limit fails instead of ending the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  struct sigaction savedAction_ {};
};

}  // namespace kv::test
