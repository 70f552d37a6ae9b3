// Differential fuzzer of the ZIP reader's two raw DEFLATE decoders. The input's
// first byte chooses the reader's input block and window sizes; the rest is
// stored as the compressed data of a deflated member. The member is extracted
// through the real reader once with zlib and once with ISA-L; the run stops on
// a stream one decoder accepts and the other rejects, on any difference in the
// windows of an accepted stream (bytes, offsets, flags), and on a rejected
// stream whose windows before the failure disagree or whose failure reasons
// differ (but for the one case SameFailure explains).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "formats/zip/zip_reader.h"
#include "tests/zip/writer/zip_writer.h"

namespace {

// Large enough for every stream a 64 KiB input decodes to but a few bombs.
constexpr std::uint64_t kMemberLimit = 16 << 20;
// The reader's own sizes first and most often; small ones split records and
// windows across reads.
constexpr std::size_t kInputBlocks[] = {kv::kZipInputBlockSize, kv::kZipInputBlockSize, 4096, 1};
constexpr std::size_t kWindows[] = {kv::kZipWindowSize, kv::kZipWindowSize, 4096, 1000};

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "decoders differ: %s\n", what);
  std::abort();
}

// Everything the reader told its hook about one member.
struct Outcome {
  std::vector<std::uint8_t> Bytes;
  std::vector<std::uint64_t> Windows;  // Offset, Count, First, Last of each window
  kv::ZipExtractResult Result = kv::ZipExtractResult::Ok;
};

class RecordingHook : public kv::ZipWindowHook {
 public:
  explicit RecordingHook(Outcome& outcome) : outcome_(outcome) {}
  bool FlushWindow(const kv::ZipWindow& window) override {
    outcome_.Bytes.insert(outcome_.Bytes.end(), window.Data, window.Data + window.Count);
    outcome_.Windows.insert(outcome_.Windows.end(), {window.Offset, window.Count, window.First ? 1u : 0u,
                                                     window.Last ? 1u : 0u});
    return true;
  }

 private:
  Outcome& outcome_;
};

Outcome Extract(const std::string& path, kv::InflaterKind kind, std::size_t inputBlock, std::size_t window) {
  Outcome outcome;
  kv::ZipEntry entry;
  entry.MemberLimit = kMemberLimit;
  entry.InputBlockSize = inputBlock;
  entry.WindowSize = window;
  entry.Inflater = kind;
  kv::ZipOpen(path, entry);
  Require(entry.Status == kv::ZipStatus::Ok, "the archive did not open");
  RecordingHook hook(outcome);
  outcome.Result = kv::ZipExtract(entry, hook);
  kv::ZipClose(entry);
  return outcome;
}

template <typename T>
bool IsPrefix(const std::vector<T>& part, const std::vector<T>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// zlib checks a dynamic block's header piece by piece, ISA-L only once it
// holds the whole header: a broken header cut short by the end of the
// compressed data is bad data to one and truncated to the other. Both fail the
// member; any other disagreement about the reason is a difference.
bool SameFailure(kv::ZipExtractResult zlib, kv::ZipExtractResult isal) {
  using R = kv::ZipExtractResult;
  if (zlib == isal) return true;
  return (zlib == R::BadData && isal == R::Truncated) || (zlib == R::Truncated && isal == R::BadData);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t inputBlock = kInputBlocks[data[0] & 3];
  const std::size_t window = kWindows[(data[0] >> 2) & 3];

  kv::test::ZipMemberSpec member;
  member.Name = "member.exe";
  member.Method = 8;
  member.RawData = kv::test::Bytes(data + 1, data + size);
  kv::test::ZipWriter writer;
  writer.Add(member);
  const kv::test::Bytes archive = writer.Build();

  const int fd = ::memfd_create("archive", MFD_CLOEXEC);
  Require(fd >= 0, "memfd_create failed");
  Require(::write(fd, archive.data(), archive.size()) == static_cast<ssize_t>(archive.size()), "write failed");
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  const Outcome zlib = Extract(path, kv::InflaterKind::Zlib, inputBlock, window);
  const Outcome isal = Extract(path, kv::InflaterKind::Isal, inputBlock, window);
  ::close(fd);

  // Which streams fail: the scanner and the upgrade only act on a member
  // that decoded completely, so success must agree, and then every window.
  const bool zlibOk = zlib.Result == kv::ZipExtractResult::Ok;
  const bool isalOk = isal.Result == kv::ZipExtractResult::Ok;
  if (zlibOk != isalOk || !SameFailure(zlib.Result, isal.Result)) {
    std::fprintf(stderr, "zlib result %d, isa-l result %d\n", static_cast<int>(zlib.Result),
                 static_cast<int>(isal.Result));
  }
  Require(zlibOk == isalOk, "one decoder accepted a stream the other rejected");
  if (zlibOk) {
    Require(zlib.Windows == isal.Windows, "the windows handed out differ");
    Require(zlib.Bytes == isal.Bytes, "the decoded bytes differ");
    return 0;
  }
  // Both failed: what each handed out before failing must agree as far as
  // both got, and the reason must be the same but for the one case below.
  Require(SameFailure(zlib.Result, isal.Result), "the decoders failed for different reasons");
  Require(IsPrefix(zlib.Windows, isal.Windows) || IsPrefix(isal.Windows, zlib.Windows),
          "the windows handed out before the failure differ");
  Require(IsPrefix(zlib.Bytes, isal.Bytes) || IsPrefix(isal.Bytes, zlib.Bytes),
          "the bytes decoded before the failure differ");
  return 0;
}
