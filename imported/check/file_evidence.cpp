/*
 * Collects what the imported set needs to judge one file: the whole-file digest, digests of the PE
 * sections whose raw sizes the set lists, and the head, entry-point and tail windows for body
 * signatures. Begin starts each file. Bytes then come either as a stream through Feed and End, or
 * as pieces placed by offset through SetHead, AddSection, AddEntry, SetTail and Finish. In both
 * ways the layout is planned once from the head, and the ranges it wants are filled strictly front
 * to back. Judge tries the allowed list, then file hashes, section hashes and body signatures, and
 * returns at the first that answers.
 */
#include "imported/check/file_evidence.h"

#include <algorithm>

namespace kv {

// Resets every per-file field so one object can serve file after file. Section digests go to
// spareDigests_ for reuse by Plan instead of being freed.
void FileEvidence::Begin(const ImportedSet& set, DigestTypes wholeTypes) {
  set_ = &set;
  whole_.Start(wholeTypes);
  fed_ = 0;
  head_.clear();
  planned_ = false;
  portableExecutable_ = false;
  entryPoint_.reset();
  entryOffset_ = entryEnd_ = 0;
  entry_.clear();
  for (Range& section : sections_) spareDigests_.push_back(std::move(section.digest));
  sections_.clear();
  tail_.clear();
  tailOffset_ = 0;
  tailGiven_ = false;
}

// Reads the PE layout from the head and decides what else is wanted: the
// sections whose raw size the set lists, and the entry window.
void FileEvidence::Plan() {
  // Set first, so Feed hands later bytes straight to Consume; a file that is not PE is planned
  // only once too.
  planned_ = true;
  const auto layout = ReadPeLayout(head_);
  // Not PE: no sections or entry window, though head and tail still serve Head and EndOfFile
  // bodies.
  if (!layout) return;
  portableExecutable_ = true;
  entryPoint_ = layout->entryPoint;
  // The entry window is gathered only when the set holds entry-point bodies, one bit per anchor.
  if (entryPoint_ && (set_->BodyAnchors() & (1u << static_cast<unsigned>(BodyAnchor::EntryPoint))) != 0) {
    // Clamped at the file start: an entry point at 1000 gives [0, 5000), one at 10000 gives [6000,
    // 14000).
    entryOffset_ = *entryPoint_ > kBodyWindowSize ? *entryPoint_ - kBodyWindowSize : 0;
    entryEnd_ = *entryPoint_ + kBodyWindowSize;
  }
  if (set_->HasSectionHashes()) {
    for (const PeSection& section : layout->sections) {
      if (section.rawSize == 0) continue;
      const DigestTypes types = set_->SectionDigestTypes(section.rawSize);
      // Sections no listed hash could match are not hashed.
      if (types == 0) continue;
      Range range;
      range.offset = section.rawOffset;
      range.size = section.rawSize;
      if (spareDigests_.empty()) {
        range.digest = std::make_unique<MultiDigest>();
      } else {
        range.digest = std::move(spareDigests_.back());
        spareDigests_.pop_back();
      }
      range.digest->Start(types);
      sections_.push_back(std::move(range));
    }
  }
  // Sections and the entry window may begin inside the head, whose bytes have already arrived.
  Consume(0, head_);
}

// Hands the bytes at `offset` to every wanted range they overlap. Ranges are
// filled front to back, so only bytes right after what a range holds count.
void FileEvidence::Consume(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  const std::uint64_t end = offset + bytes.size();
  for (Range& section : sections_) {
    const std::uint64_t from = section.offset + section.hashed;
    const std::uint64_t to = section.offset + section.size;
    // Skipped when the range is done, when the bytes start after its next needed byte (that gap
    // cannot be filled later), or when they end before it.
    if (section.Complete() || from < offset || from >= end) continue;
    // Example: a section at 100 of size 50, fed bytes 0..120, hashes 100..120; the next bytes,
    // starting at 120, hash 120..150.
    const std::uint64_t upTo = std::min(to, end);
    section.digest->Update(bytes.subspan(from - offset, upTo - from));
    section.hashed += upTo - from;
  }
  if (entryEnd_ > entryOffset_) {
    const std::uint64_t from = entryOffset_ + entry_.size();
    if (from >= offset && from < end && from < entryEnd_) {
      const std::uint64_t upTo = std::min(entryEnd_, end);
      const auto part = bytes.subspan(from - offset, upTo - from);
      entry_.insert(entry_.end(), part.begin(), part.end());
    }
  }
}

// A piece of at least a window replaces the tail outright; smaller ones are appended.
void FileEvidence::KeepTail(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kBodyWindowSize) {
    tail_.assign(bytes.end() - kBodyWindowSize, bytes.end());
    return;
  }
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  // Trimmed in batches, so that small pieces do not move the window each time.
  if (tail_.size() >= 2 * kBodyWindowSize) tail_.erase(tail_.begin(), tail_.end() - kBodyWindowSize);
}

// Bytes are taken as consecutive from offset 0. The head is collected until kEvidenceHeadSize,
// then planned, and only the bytes past it are consumed as the rest.
void FileEvidence::Feed(std::span<const std::uint8_t> bytes) {
  whole_.Update(bytes);
  const std::uint64_t offset = fed_;
  fed_ += bytes.size();
  KeepTail(bytes);
  auto rest = bytes;
  std::uint64_t restOffset = offset;
  if (!planned_) {
    const std::size_t part = std::min(rest.size(), kEvidenceHeadSize - head_.size());
    head_.insert(head_.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(part));
    rest = rest.subspan(part);
    restOffset += part;
    // Head not yet full: there are no bytes past it to consume and nothing is planned.
    if (head_.size() < kEvidenceHeadSize) return;
    Plan();
  }
  Consume(restOffset, rest);
}

void FileEvidence::End() {
  // A file shorter than the head size is planned on whatever arrived.
  if (!planned_) Plan();
  whole_.Finish();
  Finish(fed_);
}

// Positions later pieces as following the head, and Plan consumes the head for sections and the
// entry window starting inside it.
void FileEvidence::SetHead(std::span<const std::uint8_t> head) {
  head_.assign(head.begin(), head.end());
  fed_ = head.size();
  Plan();
}

// The part of the entry window not yet gathered, cut at the file size, or an empty pair once
// complete. Example: window [6000, 14000) holding 1000 bytes in a 10000-byte file gives (7000,
// 10000).
std::pair<std::uint64_t, std::uint64_t> FileEvidence::MissingEntry(std::uint64_t size) const {
  const std::uint64_t end = std::min(entryEnd_, size);
  const std::uint64_t from = entryOffset_ + entry_.size();
  return from < end ? std::pair{from, end} : std::pair{end, end};
}

void FileEvidence::AddSection(std::size_t index, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  Range& section = sections_[index];
  // Accepts only the next bytes in order and none past the section's end; anything else is
  // ignored.
  if (offset != section.offset + section.hashed || bytes.size() > section.size - section.hashed) return;
  section.digest->Update(bytes);
  section.hashed += bytes.size();
}

void FileEvidence::AddEntry(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (offset != entryOffset_ + entry_.size() || bytes.size() > entryEnd_ - offset) return;
  entry_.insert(entry_.end(), bytes.begin(), bytes.end());
}

// Marks the tail as given, so Finish keeps this offset instead of deriving one.
void FileEvidence::SetTail(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  tail_.assign(bytes.begin(), bytes.end());
  tailOffset_ = offset;
  tailGiven_ = true;
}

// Only fully hashed sections are finished, and Judge skips the others.
void FileEvidence::Finish(std::uint64_t size) {
  for (Range& section : sections_)
    if (section.Complete()) section.digest->Finish();
  if (tailGiven_) return;
  // The stream way kept the last bytes fed.
  if (tail_.size() > kBodyWindowSize) tail_.erase(tail_.begin(), tail_.end() - kBodyWindowSize);
  // Example: size 10000 with a 4000-byte tail gives offset 6000; a shorter file's whole content
  // sits at 0.
  tailOffset_ = size >= tail_.size() ? size - tail_.size() : 0;
}

// Whole-file hashes count only when the caller says the digest covered the whole file.
ImportedVerdict FileEvidence::Judge(std::uint64_t size, bool wholeComplete) const {
  ImportedVerdict verdict;
  const ImportedSet& set = *set_;
  // Walks the set bits of `types` and stops at the first type for which `step` returns true.
  auto eachType = [](DigestTypes types, auto&& step) {
    for (std::size_t t = 0; t < kDigestTypeCount; ++t)
      if ((types & (1u << t)) != 0 && step(static_cast<DigestType>(t))) return true;
    return false;
  };
  if (wholeComplete) {
    const DigestTypes computed = whole_.Types();
    // Only types both computed and listed for this size are tried.
    if (eachType(computed & set.AllowedDigestTypes(size),
                 [&](DigestType type) { return set.IsAllowed(type, size, whole_.Result(type)); })) {
      verdict.allowed = true;
      return verdict;
    }
    eachType(computed & set.FileDigestTypes(size), [&](DigestType type) {
      verdict.name = set.FindFileHash(type, size, whole_.Result(type));
      return !verdict.name.empty();
    });
    if (!verdict.name.empty()) return verdict;
  }
  for (const Range& section : sections_) {
    if (!section.Complete()) continue;
    eachType(section.digest->Types(), [&](DigestType type) {
      verdict.name = set.FindSectionHash(type, section.size, section.digest->Result(type));
      return !verdict.name.empty();
    });
    if (!verdict.name.empty()) return verdict;
  }
  // No body signatures, so no windows need building.
  if (set.BodyAnchors() == 0) return verdict;
  BodyWindows windows;
  windows.fileSize = size;
  windows.portableExecutable = portableExecutable_;
  // head_ may be longer than the window; only its first 4000 bytes go to the Head anchor.
  windows.head = std::span(head_).first(std::min<std::size_t>(head_.size(), kBodyWindowSize));
  // The entry window goes in only when an entry point is known and its bytes were gathered.
  if (entryPoint_ && !entry_.empty()) {
    windows.entry = entry_;
    windows.entryWindowOffset = entryOffset_;
    windows.entryPoint = *entryPoint_;
  }
  windows.tail = tail_;
  windows.tailWindowOffset = tailOffset_;
  verdict.name = set.MatchBodies(windows);
  return verdict;
}

}  // namespace kv
