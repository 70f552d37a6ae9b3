/*
 * Builds a sectioned file in a fresh temporary file beside its final name, buffering writes in 1
 * MiB chunks and counting the position of every byte put. Begin reserves zeroed room for the
 * header and section table. BeginSection and EndSection record each section's offset and length.
 * Commit writes the header and table over that room, syncs, closes and renames the file into
 * place. The first error is kept and makes later writes do nothing; the destructor removes the
 * temporary file unless Commit reached the rename.
 */
#include "imported/set/set_file_writer.h"

#include <cerrno>
#include <cstring>

#include "platform/files/file_calls.h"
#include "platform/files/file_writes.h"
#include "platform/files/fresh_file.h"

namespace kv {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

SetFileWriter::SetFileWriter(const std::string& folder, std::string_view finalName)
    : folder_(WithSlash(folder)), finalPath_(folder_ + std::string(finalName)) {
  // The temporary file sits in the same folder as the final name, so the rename in Commit never
  // crosses file systems.
  FreshFile fresh = CreateFreshFile(folder_ + "." + std::string(finalName) + ".", 0644);
  if (fresh.Error) {
    error_ = fresh.Error;
    return;
  }
  file_ = std::move(fresh.File);
  // Only the last component of the returned path is kept and joined to folder_, the same way
  // finalPath_ is built.
  temporaryPath_ = folder_ + fresh.Path.substr(fresh.Path.rfind('/') + 1);
  buffer_.reserve(kBufferSize);
}

SetFileWriter::~SetFileWriter() {
  // An empty temporary path means the constructor failed, so there is no file to remove.
  if (committed_ || temporaryPath_.empty()) return;
  file_.Reset();
  sys::Unlink(temporaryPath_);
}

void SetFileWriter::Fail(std::error_code error) {
  if (!error_) error_ = error;
}

void SetFileWriter::Flush() {
  if (error_ || buffer_.empty()) {
    buffer_.clear();
    return;
  }
  if (auto error = WriteAll(file_.Get(), buffer_)) Fail(error);
  buffer_.clear();
}

void SetFileWriter::Put(std::span<const std::uint8_t> bytes) {
  if (error_) return;
  // The position counts every byte put, flushed or not, so recorded section offsets match the file
  // as written.
  position_ += bytes.size();
  while (!bytes.empty()) {
    const std::size_t room = kBufferSize - buffer_.size();
    const std::size_t part = std::min(room, bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(part));
    bytes = bytes.subspan(part);
    // The buffer is flushed as soon as it is full, so it never grows past kBufferSize.
    if (buffer_.size() == kBufferSize) Flush();
  }
}

void SetFileWriter::Begin(std::uint32_t sectionCount) {
  tableRoom_ = sectionCount;
  const std::vector<std::uint8_t> room(sizeof(kvi::Header) + std::size_t{sectionCount} * sizeof(kvi::SectionEntry));
  Put(room);
}

void SetFileWriter::BeginSection(std::uint32_t id) {
  static constexpr std::uint8_t kZeros[8] = {};
  // Pads with zeros up to a multiple of 8; example: at position 13 it puts (8 - 5) % 8 = 3 bytes,
  // and at 16 it puts none.
  Put(std::span(kZeros, (8 - position_ % 8) % 8));
  sections_.push_back({id, 0, position_, 0});
}

// Must follow a BeginSection; the recorded length excludes the padding put before the section.
void SetFileWriter::EndSection() { sections_.back().length = position_ - sections_.back().offset; }

void SetFileWriter::Commit(kvi::Header header) {
  Flush();
  if (error_) return;
  // A table with more entries than Begin reserved would overrun into the first section's bytes, so
  // the commit fails instead.
  if (sections_.size() > tableRoom_) return Fail(std::make_error_code(std::errc::invalid_argument));
  std::memcpy(header.magic, kvi::kMagic, sizeof header.magic);
  header.version = kvi::kVersion;
  header.sectionCount = static_cast<std::uint32_t>(sections_.size());
  std::vector<std::uint8_t> front(sizeof header + sections_.size() * sizeof(kvi::SectionEntry));
  std::memcpy(front.data(), &header, sizeof header);
  if (!sections_.empty())
    std::memcpy(front.data() + sizeof header, sections_.data(), sections_.size() * sizeof(kvi::SectionEntry));
  // The front goes at offset 0, into the zeroed room, only after every buffered byte has been
  // flushed.
  if (auto written = WriteAt(file_.Get(), 0, front); written.Error) return Fail(written.Error);
  if (sys::FSync(file_.Get()) != 0) return Fail({errno, std::generic_category()});
  if (auto error = file_.Close()) return Fail(error);
  if (sys::Rename(temporaryPath_, finalPath_) != 0) return Fail({errno, std::generic_category()});
  committed_ = true;
  // The new file is in place; a folder that cannot be synced only makes the
  // rename less durable, and the previous file is gone either way.
  (void)SyncFolder(folder_);
}

}  // namespace kv
