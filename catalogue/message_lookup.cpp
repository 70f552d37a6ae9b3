#include "catalogue/message_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace kv {
namespace {

// Hands out the catalogue's bytes in steps of one record.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  // Reads up to one record's worth of bytes over the start of `bytes`, leaving the
  // bytes it does not read as they were. Returns how many it read; 0 at the end.
  virtual std::size_t ReadRecord(CatalogueRecordBytes& bytes) = 0;
};

class MemoryRecordReader final : public RecordReader {
 public:
  explicit MemoryRecordReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t ReadRecord(CatalogueRecordBytes& bytes) override {
    const std::size_t count = std::min(bytes.size(), data_.size() - position_);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), count, bytes.begin());
    position_ += count;
    return count;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
};

// Reads the file through a buffer, so that walking the index costs a few system
// calls rather than one per record; a short count still happens only at the end.
class FileRecordReader final : public RecordReader {
 public:
  explicit FileRecordReader(int fd) : fd_(fd) {}

  std::size_t ReadRecord(CatalogueRecordBytes& bytes) override {
    std::size_t count = 0;
    while (count < bytes.size()) {
      if (start_ == end_ && !Refill()) break;
      const std::size_t step = std::min(bytes.size() - count, end_ - start_);
      std::memcpy(bytes.data() + count, buffer_.data() + start_, step);
      start_ += step;
      count += step;
    }
    return count;
  }

 private:
  bool Refill() {
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    start_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return end_ > 0;
  }

  int fd_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

std::optional<CatalogueRecord> FindMessageRecord(RecordReader& reader, MessageNumber number,
                                                 std::uint16_t language) {
  // Before the first read there is no previous record: its bytes count as zeros.
  CatalogueRecordBytes bytes{};
  CatalogueRecord record;
  bool numberFound = false;
  while (reader.ReadRecord(bytes) > 0) {
    record = DecodeCatalogueRecord(bytes);
    if (record.number == number) {
      numberFound = true;
      break;
    }
  }
  if (!numberFound) return std::nullopt;
  while (record.language != language) {
    if (reader.ReadRecord(bytes) == 0) break;
    record = DecodeCatalogueRecord(bytes);
  }
  if (record.number != number || record.language != language) return std::nullopt;
  return record;
}

bool TextLiesInside(const CatalogueRecord& record, std::uint64_t size) {
  return static_cast<std::uint64_t>(record.offset) + record.length <= size;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool ReadExactlyAt(int fd, std::uint64_t offset, char* out, std::size_t count) {
  while (count > 0) {
    const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string LookUpMessage(std::span<const std::uint8_t> catalogue, MessageNumber number,
                          std::uint16_t language) {
  MemoryRecordReader reader(catalogue);
  const std::optional<CatalogueRecord> record = FindMessageRecord(reader, number, language);
  if (!record || !TextLiesInside(*record, catalogue.size())) return {};
  const auto text = catalogue.subspan(record->offset, record->length);
  return std::string(text.begin(), text.end());
}

std::string LookUpMessageInFile(const std::filesystem::path& file, MessageNumber number,
                                std::uint16_t language) {
  // O_NONBLOCK keeps a FIFO planted under the catalogue's name from hanging the
  // open; anything but a regular file is then refused.
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return {};
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};

  FileRecordReader reader(fd.get());
  const std::optional<CatalogueRecord> record = FindMessageRecord(reader, number, language);
  if (!record || !TextLiesInside(*record, static_cast<std::uint64_t>(info.st_size))) return {};
  std::string text(record->length, '\0');
  // A file cut short while we read it gives the empty text rather than a torn one.
  if (!ReadExactlyAt(fd.get(), record->offset, text.data(), text.size())) return {};
  return text;
}

}  // namespace kv
