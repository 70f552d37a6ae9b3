/*
 * Feeds libarchive from the caller's descriptor through three callbacks that share one position,
 * pos_. Read hands out at most one 64 KiB block per call, asks keepReading first and pays each
 * block from the budget's read allowance. Skip and Seek only move pos_ and read nothing. Attach
 * must come before the archive is opened, because every callback finds this object through the
 * data pointer it installs.
 */
#include "formats/archive/archive_source.h"

#include <algorithm>
#include <climits>
#include <span>
#include <utility>

#include <archive.h>
#include <stdio.h>

#include "platform/files/file_reads.h"

namespace kv {
namespace {
constexpr std::size_t kBlockSize = 65536;
}

ArchiveSource::ArchiveSource(int fd, std::uint64_t fileSize, ZipOutputBudget* budget,
                             std::function<bool()> keepReading)
    : fd_(fd), size_(fileSize), budget_(budget), block_(kBlockSize), keepReading_(std::move(keepReading)) {}

void ArchiveSource::Attach(archive* a) {
  archive_read_set_callback_data(a, this);
  archive_read_set_read_callback(a, [](archive* ar, void* self, const void** buffer) -> la_ssize_t {
    return static_cast<la_ssize_t>(Read(ar, self, buffer));
  });
  archive_read_set_skip_callback(a, [](archive* ar, void* self, la_int64_t request) -> la_int64_t {
    return Skip(ar, self, request);
  });
  archive_read_set_seek_callback(a, [](archive* ar, void* self, la_int64_t offset, int whence) -> la_int64_t {
    return Seek(ar, self, offset, whence);
  });
}

long long ArchiveSource::Read(archive*, void* self, const void** buffer) {
  auto& source = *static_cast<ArchiveSource*>(self);
  *buffer = source.block_.data();
  // Once stopped_ is set, every later call fails at once, so a stop holds even if libarchive asks
  // again.
  if (source.stopped_ || (source.keepReading_ && !source.keepReading_())) {
    source.stopped_ = true;
    return ARCHIVE_FATAL;
  }
  if (source.pos_ >= source.size_) {
    source.reachedEnd_ = true;
    return 0;
  }
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(source.size_ - source.pos_, kBlockSize));
  if (source.budget_ != nullptr) {
    const auto granted = static_cast<std::size_t>(source.budget_->TakeRead(want));
    // A partial grant still reads what was granted: want 65536 with 1000 granted reads 1000 bytes
    // now, and the next call, granted 0, returns 0 as a plain end.
    if (granted < want) source.limited_ = true;
    want = granted;
  }
  const std::size_t got = ReadAt(source.fd_, source.pos_, std::span(source.block_.data(), want)).Count;
  // A file that shrank under us ends here, as a short one would.
  if (got < want) source.size_ = source.pos_ + got;
  source.pos_ += got;
  // A zero-byte read that the budget caused is not the file's end, so ReachedEnd stays false and
  // Limited tells the two apart.
  if (got == 0 && !source.limited_) source.reachedEnd_ = true;
  return static_cast<long long>(got);
}

// Skipping costs nothing from the budget: the bytes are never read.
long long ArchiveSource::Skip(archive*, void* self, long long request) {
  auto& source = *static_cast<ArchiveSource*>(self);
  // After the budget has cut reading, no skip moves the position. Otherwise a skip is clipped to
  // the bytes left: at pos 900 of 1000, a request of 500 moves 100.
  if (request <= 0 || source.limited_) return 0;
  const std::uint64_t left = source.size_ > source.pos_ ? source.size_ - source.pos_ : 0;
  const std::uint64_t step = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(request));
  source.pos_ += step;
  return static_cast<long long>(step);
}

long long ArchiveSource::Seek(archive*, void* self, long long offset, int whence) {
  auto& source = *static_cast<ArchiveSource*>(self);
  long long base = 0;
  if (whence == SEEK_CUR) base = static_cast<long long>(source.pos_);
  else if (whence == SEEK_END) base = static_cast<long long>(source.size_);
  else if (whence != SEEK_SET) return ARCHIVE_FATAL;
  // Only a positive offset can overflow the sum, and a negative target is refused just below.
  if ((offset > 0 && base > LLONG_MAX - offset)) return ARCHIVE_FATAL;
  const long long target = base + offset;
  if (target < 0) return ARCHIVE_FATAL;
  source.pos_ = static_cast<std::uint64_t>(target);
  return target;
}

}  // namespace kv
