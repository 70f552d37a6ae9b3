#include "imported/check/imported_check.h"

#include <algorithm>
#include <vector>

#include "imported/check/file_evidence.h"
#include "platform/files/file_reads.h"

namespace kv {
namespace {

// Big enough that the hashing, not the system calls, sets the pace.
constexpr std::size_t kChunkSize = 256 * 1024;

}  // namespace

struct ImportedScratch::Buffers {
  std::vector<std::uint8_t> chunk;
  FileEvidence evidence;
};

ImportedScratch::ImportedScratch() : buffers_(std::make_unique<Buffers>()) {}
ImportedScratch::~ImportedScratch() = default;

namespace {

// Reads [from, to) of the file in chunks, handing each to `take`; false
// with `error` set when a read failed or the file ended early, or with
// `stopped` set when the caller asked for the end.
template <typename Take>
bool ReadRange(int fd, std::uint64_t from, std::uint64_t to, std::vector<std::uint8_t>& chunk,
               const KeepChecking& keepChecking, std::error_code& error, bool& stopped, Take&& take) {
  // Asked only between chunks: a file read in one chunk (nearly all of them)
  // costs no call.
  for (bool first = true; from < to; first = false) {
    if (!first && keepChecking && !keepChecking()) {
      stopped = true;
      return false;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), to - from));
    const TransferCount read = ReadAt(fd, from, std::span(chunk).first(want));
    if (read.Count > 0) take(from, std::span<const std::uint8_t>(chunk).first(read.Count));
    from += read.Count;
    if (read.Error || read.Count < want) {
      error = read.Error ? read.Error : std::make_error_code(std::errc::io_error);
      return false;
    }
  }
  return true;
}

}  // namespace

ImportedVerdict CheckImportedFile(const ImportedSet& set, int fd, std::uint64_t size, ImportedScratch& scratch,
                                  const KeepChecking& keepChecking) {
  ImportedScratch::Buffers& buffers = scratch.Get();
  FileEvidence& evidence = buffers.evidence;
  buffers.chunk.resize(kChunkSize);
  const DigestTypes wholeTypes = set.FileDigestTypes(size) | set.AllowedDigestTypes(size);
  evidence.Begin(set, wholeTypes);
  std::error_code error;
  bool stopped = false;
  ImportedVerdict stoppedVerdict;
  stoppedVerdict.stopped = true;

  if (wholeTypes != 0) {
    // One read from start to end feeds everything: the hashes, the sections, the windows.
    const bool whole = ReadRange(fd, 0, size, buffers.chunk, keepChecking, error, stopped,
                                 [&](std::uint64_t, std::span<const std::uint8_t> bytes) { evidence.Feed(bytes); });
    evidence.End();
    if (stopped) return stoppedVerdict;
    ImportedVerdict verdict = evidence.Judge(evidence.Fed(), whole);
    verdict.readError = error;
    return verdict;
  }
  if (set.BodyAnchors() == 0 && !set.HasSectionHashes()) return {};

  // Only the pieces that can matter: the head (for the PE layout and the head
  // window), the listed sections, the entry and end windows.
  const std::size_t headSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEvidenceHeadSize));
  const TransferCount head = ReadAt(fd, 0, std::span(buffers.chunk).first(headSize));
  if (head.Error || head.Count < headSize) error = head.Error ? head.Error : std::make_error_code(std::errc::io_error);
  evidence.SetHead(std::span<const std::uint8_t>(buffers.chunk).first(head.Count));
  const std::uint64_t tailSize = std::min<std::uint64_t>(size, kBodyWindowSize);
  if (set.BodyAnchors() != 0 && size <= head.Count)  // a small file's end is in its head
    evidence.SetTail(size - tailSize, std::span<const std::uint8_t>(buffers.chunk).subspan(size - tailSize, tailSize));
  for (std::size_t index = 0; index < evidence.Sections().size() && !error && !stopped; ++index) {
    const FileEvidence::Range& section = evidence.Sections()[index];
    if (section.Complete() || section.offset > size || size - section.offset < section.size) continue;
    ReadRange(fd, section.offset + section.hashed, section.offset + section.size, buffers.chunk, keepChecking,
              error, stopped,
              [&](std::uint64_t at, std::span<const std::uint8_t> bytes) { evidence.AddSection(index, at, bytes); });
  }
  if (const auto [from, to] = evidence.MissingEntry(size); from < to && !error && !stopped)
    ReadRange(fd, from, to, buffers.chunk, keepChecking, error, stopped,
              [&](std::uint64_t at, std::span<const std::uint8_t> bytes) { evidence.AddEntry(at, bytes); });
  if (set.BodyAnchors() != 0 && !error && !stopped && size > head.Count)
    ReadRange(fd, size - tailSize, size, buffers.chunk, keepChecking, error, stopped,
              [&](std::uint64_t at, std::span<const std::uint8_t> bytes) { evidence.SetTail(at, bytes); });
  if (stopped) return stoppedVerdict;
  evidence.Finish(size);
  ImportedVerdict verdict = evidence.Judge(size, false);
  verdict.readError = error;
  return verdict;
}

struct ImportedStreamCheck::State {
  FileEvidence& evidence;
};

ImportedStreamCheck::ImportedStreamCheck(const ImportedSet& set, std::uint64_t expectedSize, ImportedScratch& scratch)
    : state_(std::make_unique<State>(State{scratch.Get().evidence})) {
  state_->evidence.Begin(set, set.FileDigestTypes(expectedSize) | set.AllowedDigestTypes(expectedSize));
}

ImportedStreamCheck::~ImportedStreamCheck() = default;

void ImportedStreamCheck::Feed(std::span<const std::uint8_t> bytes) { state_->evidence.Feed(bytes); }

ImportedVerdict ImportedStreamCheck::End() {
  state_->evidence.End();
  return state_->evidence.Judge(state_->evidence.Fed(), true);
}

}  // namespace kv
