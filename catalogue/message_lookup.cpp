#include "catalogue/message_lookup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/files/file_reads.h"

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
    start_ = 0;
    end_ = ReadAt(fd_, offset_, buffer_).Count;
    offset_ += end_;
    return end_ > 0;
  }

  int fd_;
  std::uint64_t offset_ = 0;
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
  // A FIFO planted under the catalogue's name is refused without waiting.
  const OpenedFile opened = OpenForReading(file.string());
  if (!opened.Ok()) return {};

  FileRecordReader reader(opened.File.Get());
  const std::optional<CatalogueRecord> record = FindMessageRecord(reader, number, language);
  if (!record || !TextLiesInside(*record, opened.Size)) return {};
  std::string text(record->length, '\0');
  // A file cut short while we read it gives the empty text rather than a torn one.
  if (!ReadExactlyAt(opened.File.Get(), record->offset, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()})) {
    return {};
  }
  return text;
}

}  // namespace kv
