#pragma once
// Writes the imported-set file section by section through a buffer, into a
// fresh temporary file that only Commit renames over the real one. Every
// failure is kept (the first one) and ends the writing; a writer that was
// not committed removes its temporary file.

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "imported/set/imported_set_format.h"
#include "platform/files/descriptor.h"

namespace kv {

class SetFileWriter {
 public:
  // A temporary file in `folder` (which exists), to become `finalName` there.
  SetFileWriter(const std::string& folder, std::string_view finalName);
  ~SetFileWriter();
  SetFileWriter(const SetFileWriter&) = delete;
  SetFileWriter& operator=(const SetFileWriter&) = delete;

  // Leaves room for the header and a table of `sectionCount` entries.
  void Begin(std::uint32_t sectionCount);
  // Starts section `id` at the next multiple of 8; EndSection records it.
  void BeginSection(std::uint32_t id);
  void Put(std::span<const std::uint8_t> bytes);
  template <typename T>
  void PutValue(const T& value) {
    Put(std::span(reinterpret_cast<const std::uint8_t*>(&value), sizeof value));
  }
  void EndSection();
  // Writes the header and the table, syncs, renames over the final name and
  // syncs the folder.
  void Commit(kvi::Header header);

  const std::error_code& Error() const { return error_; }

 private:
  void Flush();
  void Fail(std::error_code error);

  std::string folder_;
  std::string finalPath_;
  std::string temporaryPath_;
  Descriptor file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t position_ = 0;  // of the next byte put
  std::vector<kvi::SectionEntry> sections_;
  std::uint32_t tableRoom_ = 0;
  bool committed_ = false;
  std::error_code error_;
};

}  // namespace kv
