// Differential fuzzer of the ZIP reader's DEFLATE decoders. The input's first
// byte chooses the reader's input block and window sizes and the size the
// member declares; the rest is stored as the compressed data of a deflated
// member. The member is extracted through the real reader with zlib and with
// every other decoder the build holds; the run stops on a stream one decoder
// accepts and the other rejects, on any difference in the windows of an
// accepted stream (bytes, offsets, flags), and on a rejected stream whose
// windows before the failure disagree or whose failure reasons differ (ISA-L:
// but for the one case SameFailure explains; the whole-member path: none).
//
// The whole-member path only decodes a member whose declared size is what it
// decodes to, so the declared size is mostly the one libdeflate itself gives
// the stream (or zlib's, when libdeflate refuses it): that puts every stream
// libdeflate accepts through it, the ones zlib rejects included.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if defined(KV_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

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

// What libdeflate alone decodes the stream to; -1 when it refuses it.
long long LibdeflateSize(const std::uint8_t* data, std::size_t size) {
#if defined(KV_HAVE_LIBDEFLATE)
  static libdeflate_decompressor* const decompressor = libdeflate_alloc_decompressor();
  static std::vector<std::uint8_t> out(kMemberLimit);
  std::size_t written = 0;
  const libdeflate_result result =
      libdeflate_deflate_decompress_ex(decompressor, data, size, out.data(), out.size(), nullptr, &written);
  return result == LIBDEFLATE_SUCCESS ? static_cast<long long>(written) : -1;
#else
  (void)data;
  (void)size;
  return -1;
#endif
}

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
bool SameFailure(kv::InflaterKind other, kv::ZipExtractResult zlib, kv::ZipExtractResult result) {
  using R = kv::ZipExtractResult;
  if (zlib == result) return true;
  if (other != kv::InflaterKind::Isal) return false;
  return (zlib == R::BadData && result == R::Truncated) || (zlib == R::Truncated && result == R::BadData);
}

std::string ArchivePath(const kv::test::Bytes& archive, int& fd) {
  fd = ::memfd_create("archive", MFD_CLOEXEC);
  Require(fd >= 0, "memfd_create failed");
  Require(::write(fd, archive.data(), archive.size()) == static_cast<ssize_t>(archive.size()), "write failed");
  return "/proc/self/fd/" + std::to_string(fd);
}

void Compare(kv::InflaterKind kind, const Outcome& zlib, const Outcome& other) {
  // Which streams fail: the scanner and the upgrade only act on a member
  // that decoded completely, so success must agree, and then every window.
  const bool zlibOk = zlib.Result == kv::ZipExtractResult::Ok;
  const bool otherOk = other.Result == kv::ZipExtractResult::Ok;
  if (zlibOk != otherOk || !SameFailure(kind, zlib.Result, other.Result)) {
    std::fprintf(stderr, "zlib result %d, %s result %d\n", static_cast<int>(zlib.Result), kv::InflaterName(kind),
                 static_cast<int>(other.Result));
  }
  Require(zlibOk == otherOk, "one decoder accepted a stream the other rejected");
  if (zlibOk) {
    Require(zlib.Windows == other.Windows, "the windows handed out differ");
    Require(zlib.Bytes == other.Bytes, "the decoded bytes differ");
    return;
  }
  // Both failed: what each handed out before failing must agree as far as
  // both got, and the reason must be the same.
  Require(SameFailure(kind, zlib.Result, other.Result), "the decoders failed for different reasons");
  Require(IsPrefix(zlib.Windows, other.Windows) || IsPrefix(other.Windows, zlib.Windows),
          "the windows handed out before the failure differ");
  Require(IsPrefix(zlib.Bytes, other.Bytes) || IsPrefix(other.Bytes, zlib.Bytes),
          "the bytes decoded before the failure differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t inputBlock = kInputBlocks[data[0] & 3];
  const std::size_t window = kWindows[(data[0] >> 2) & 3];
  const unsigned declaredSize = (data[0] >> 4) & 3;  // 0 to 2: the decoded size; 3: one byte more

  kv::test::ZipMemberSpec member;
  member.Name = "member.exe";
  member.Method = 8;
  member.RawData = kv::test::Bytes(data + 1, data + size);
  kv::test::ZipWriter writer;
  writer.Add(member);
  int fd = -1;
  std::string path = ArchivePath(writer.Build(), fd);
  const Outcome firstZlib = Extract(path, kv::InflaterKind::Zlib, inputBlock, window);

  // The declared size is checked by nothing but the whole-member path, so
  // zlib's outcome under it is the same whatever it is.
  const long long own = LibdeflateSize(data + 1, size - 1);
  const std::uint64_t decoded = own >= 0 ? static_cast<std::uint64_t>(own) : firstZlib.Bytes.size();
  writer.Last().CentralUncompressedSize = static_cast<std::uint32_t>(decoded + (declaredSize == 3 ? 1 : 0));
  ::close(fd);
  path = ArchivePath(writer.Build(), fd);
  const Outcome zlib = Extract(path, kv::InflaterKind::Zlib, inputBlock, window);
  Require(zlib.Result == firstZlib.Result && zlib.Bytes == firstZlib.Bytes, "zlib depends on the declared size");
  for (const kv::InflaterKind kind : {kv::InflaterKind::Libdeflate, kv::InflaterKind::Isal}) {
    if (kv::InflaterBuilt(kind)) Compare(kind, zlib, Extract(path, kind, inputBlock, window));
  }
  ::close(fd);
  return 0;
}
