#pragma once
// What the imported set is asked about one file, gathered from its bytes
// whichever way they come: in order from a stream (a decoded member, or a
// file read whole because a whole-file hash is wanted), or in the few pieces
// a check reads when no whole-file hash is: the head, the listed sections, the
// entry and end windows. Both ways fill the same state, and one function
// turns it into a verdict, so a file and the same bytes as a stream are
// judged alike.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imported/check/imported_check.h"
#include "imported/digest/multi_digest.h"
#include "imported/pe/pe_layout.h"
#include "imported/set/imported_set.h"

namespace kv {

// The head a check reads first: the PE headers and the head window.
inline constexpr std::size_t kEvidenceHeadSize = kPeHeadSize > kBodyWindowSize ? kPeHeadSize : kBodyWindowSize;

class FileEvidence {
 public:
  // A byte range of the file whose hashes are wanted.
  struct Range {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t hashed = 0;  // bytes of it fed so far
    std::unique_ptr<MultiDigest> digest;
    bool Complete() const { return hashed == size; }
  };

  // Forgets the previous file. `wholeTypes`: the whole-file hashes to compute
  // (only fed in order through Feed).
  void Begin(const ImportedSet& set, DigestTypes wholeTypes);

  // The stream way: every byte in order from offset 0, then End.
  void Feed(std::span<const std::uint8_t> bytes);
  void End();

  // The piece way: the head (the first min(size, kEvidenceHeadSize) bytes),
  // then what is still missing of the listed sections (AddSection, in order),
  // of the entry window (MissingEntry, AddEntry) and the end window (SetTail),
  // then Finish.
  void SetHead(std::span<const std::uint8_t> head);
  const std::vector<Range>& Sections() const { return sections_; }
  // The part of the entry window still missing, as [offset, end), given the size.
  std::pair<std::uint64_t, std::uint64_t> MissingEntry(std::uint64_t size) const;
  void AddSection(std::size_t index, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void AddEntry(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void SetTail(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void Finish(std::uint64_t size);

  // The verdict on a file of `size` bytes; `wholeComplete`: the whole-file
  // hashes saw every byte.
  ImportedVerdict Judge(std::uint64_t size, bool wholeComplete) const;
  std::uint64_t Fed() const { return fed_; }

 private:
  void Plan();
  void Consume(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void KeepTail(std::span<const std::uint8_t> bytes);

  const ImportedSet* set_ = nullptr;
  MultiDigest whole_;
  std::uint64_t fed_ = 0;
  std::vector<std::uint8_t> head_;
  bool planned_ = false;
  bool portableExecutable_ = false;
  std::optional<std::uint64_t> entryPoint_;
  std::uint64_t entryOffset_ = 0;  // of entry_[0]
  std::uint64_t entryEnd_ = 0;     // the window's end (before cutting at the file's end)
  std::vector<std::uint8_t> entry_;
  std::vector<Range> sections_;
  std::vector<std::unique_ptr<MultiDigest>> spareDigests_;
  std::vector<std::uint8_t> tail_;
  std::uint64_t tailOffset_ = 0;
  bool tailGiven_ = false;  // by SetTail, not kept from a stream
};

}  // namespace kv
