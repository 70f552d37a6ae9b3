#pragma once
// What the archive reader's tests share: running the real archivers, and
// reading every member of a container back with a hook that checks the
// window promises.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/archive/archive_reader.h"

namespace kv::test {

// Whether `tool` is on the PATH.
bool HaveTool(const std::string& tool);

// Runs argv[0] (looked up on the PATH) in `folder`, its output into `output`
// when given (else discarded), its input from `input` (else empty); true when it exited with 0.
bool RunTool(const std::string& folder, const std::vector<std::string>& argv, const std::string& output = {},
             const std::string& input = {});

// Collects a member's windows and checks them as a scanner relies on them.
class CollectingHook : public ZipWindowHook {
 public:
  explicit CollectingHook(std::uint64_t stopAfter = UINT64_MAX) : stopAfter_(stopAfter) {}
  bool FlushWindow(const ZipWindow& window) override;
  bool EndMember() override {
    ++ends;
    return true;
  }

  std::string bytes;
  std::size_t windows = 0;
  std::size_t maxWindow = 0;
  bool sawLast = false;
  int ends = 0;
  bool orderBroken = false;

 private:
  std::uint64_t stopAfter_;
};

struct ReadBack {
  ArchiveMember Member;
  ArchiveStatus Status = ArchiveStatus::Ok;
  std::string Bytes;
  std::string Error;
  bool SawLast = false;
};

struct ReadAllResult {
  ArchiveStatus OpenStatus = ArchiveStatus::NotAnArchive;
  ArchiveStatus EndStatus = ArchiveStatus::End;  // what ended the walk
  std::string Error;
  std::vector<ReadBack> Members;
};

// Opens `path` and reads every member.
ReadAllResult ReadAll(const std::string& path, const ArchiveReadOptions& options = {});

}  // namespace kv::test
