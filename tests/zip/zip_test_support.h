#pragma once
// Helpers shared by the ZIP reader's tests: a hook that keeps every window it
// is given, and the standard `zip` tool run from an argument vector.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/zip/zip_reader.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {

// Deterministic test content: `Text` compresses well, `Noise` does not.
Bytes Text(std::size_t size);
Bytes Noise(std::size_t size, std::uint32_t seed = 1);

struct SeenWindow {
  Bytes Data;  // exactly the window's Count bytes
  std::uint64_t Offset = 0;
  bool First = false;
  bool Last = false;
  std::uint64_t UncompressedSize = 0;
};

// Copies every window it is given; stops the member after `StopAfter` windows
// when that is set.
class CollectingHook : public ZipWindowHook {
 public:
  bool FlushWindow(const ZipWindow& window) override;
  bool EndMember() override {
    ++Ends;
    return true;
  }

  Bytes Joined() const;

  std::vector<SeenWindow> Windows;
  int Ends = 0;
  std::optional<std::size_t> StopAfter;
};

struct ExtractedMember {
  std::string Name;
  std::uint16_t Method = 0;
  ZipExtractResult Result = ZipExtractResult::Ok;
  Bytes Data;
};

struct ExtractedArchive {
  ZipStatus OpenStatus = ZipStatus::Ok;     // Status right after ZipOpen
  ZipStatus FinalStatus = ZipStatus::Ok;    // Status when the walk ended
  bool CountAgrees = true;                  // ZipCountAgrees when the walk ended
  std::vector<ExtractedMember> Members;
};

// The reader's input block and window sizes for one run of a test table.
struct ZipSizes {
  std::size_t InputBlock = kZipInputBlockSize;
  std::size_t Window = kZipWindowSize;

  void ApplyTo(ZipEntry& entry) const {
    entry.InputBlockSize = InputBlock;
    entry.WindowSize = Window;
  }
};

// The decoding tables run at each of these: the designed sizes, and sizes
// that split records, deflate blocks and windows across every kind of read
// boundary (a byte at a time, odd small sizes, the matcher's 4000 bytes).
std::vector<ZipSizes> ZipSizesToTry();
// "Block7Window4000": a test name part and how the sizes are printed.
std::string ZipSizesName(const ZipSizes& sizes);
void PrintTo(const ZipSizes& sizes, std::ostream* out);

// Opens `path` and extracts every member in the reader's calling order.
ExtractedArchive ExtractAll(const std::filesystem::path& path,
                            std::uint64_t memberLimit = kZipMemberLimit, const ZipSizes& sizes = {});

// Writes `archive` to `folder`/name and extracts it.
ExtractedArchive ExtractAll(const ScratchFolder& folder, const Bytes& archive,
                            std::uint64_t memberLimit = kZipMemberLimit, const ZipSizes& sizes = {});

// Runs `argv` (argv[0] found on PATH) in `folder`, with stdin from `input` when
// given; returns the exit status, or -1 when it could not be run.
int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& folder,
            const std::optional<std::filesystem::path>& input = std::nullopt);

bool ZipToolAvailable();

}  // namespace kv::test
