#include "session/settings/list_file.h"

#include <array>
#include <string_view>

#include "platform/files/file_reads.h"

namespace kv {
namespace {

class ListFileErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "list file"; }
  std::string message(int code) const override {
    return code == static_cast<int>(ListFileError::NulByte) ? "holds a NUL byte, which no list holds"
                                                             : "unknown list file error";
  }
};

// Gathers entries as the bytes come, whatever the chunks they come in.
class LineCollector {
 public:
  explicit LineCollector(ListFileContents& into) : into_(into) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      if (afterCr_ && bytes.front() == '\n') bytes.remove_prefix(1);  // the LF of a CR LF
      afterCr_ = false;
      const std::size_t end = bytes.find_first_of("\r\n");
      const std::string_view part = bytes.substr(0, end);
      // Only a path's length is kept; the rest of a longer line is counted.
      if (lineLength_ < kMaxListEntry) line_.append(part.substr(0, kMaxListEntry - lineLength_));
      lineLength_ += part.size();
      if (!part.empty()) inLine_ = true;
      if (end == std::string_view::npos) return;
      afterCr_ = bytes[end] == '\r';
      EndLine();
      bytes.remove_prefix(end + 1);
    }
  }

  // A last line without its end is a line too.
  void Finish() {
    if (inLine_) EndLine();
  }

 private:
  void EndLine() {
    ++lineNumber_;
    if (lineLength_ > kMaxListEntry)
      into_.LongLines.push_back(lineNumber_);
    else
      into_.Entries.push_back(line_);
    line_.clear();
    lineLength_ = 0;
    inLine_ = false;
  }

  ListFileContents& into_;
  std::string line_;             // never longer than kMaxListEntry
  std::uint64_t lineLength_ = 0;  // the whole line's, counted on past the limit
  std::size_t lineNumber_ = 0;
  bool afterCr_ = false;
  bool inLine_ = false;
};

}  // namespace

const std::error_category& ListFileCategory() {
  static const ListFileErrors category;
  return category;
}

std::error_code make_error_code(ListFileError error) { return {static_cast<int>(error), ListFileCategory()}; }

ListFileContents ReadListFile(const std::string& path, std::uint64_t limit) {
  ListFileContents result;
  const OpenedFile file = OpenForReading(path);
  if (!file.Ok()) {
    result.Error = file.Error;
    return result;
  }
  if (file.Size > limit) {
    result.Error = std::make_error_code(std::errc::file_too_large);
    return result;
  }
  LineCollector lines(result);
  std::array<std::uint8_t, 65536> buffer{};
  // The size is only a hint: the file may grow or shrink while it is read.
  std::uint64_t offset = 0;
  for (;;) {
    const TransferCount read = ReadAt(file.File.Get(), offset, buffer);
    const std::string_view chunk(reinterpret_cast<const char*>(buffer.data()), read.Count);
    offset += read.Count;
    if (read.Error) {
      result.Error = read.Error;
    } else if (offset > limit) {
      result.Error = std::make_error_code(std::errc::file_too_large);
    } else if (chunk.find('\0') != std::string_view::npos) {
      result.Error = ListFileError::NulByte;
    }
    if (result.Error) break;
    lines.Add(chunk);
    if (read.Count < buffer.size()) break;
  }
  if (result.Error) {
    result.Entries.clear();
    result.LongLines.clear();
    return result;
  }
  lines.Finish();
  return result;
}

WriteStatus WriteListFile(const std::string& path, const std::vector<std::string>& entries) {
  static constexpr std::string_view kBreaks("\r\n\0", 3);
  std::string text;
  for (const std::string& entry : entries) {
    if (entry.find_first_of(kBreaks) != std::string::npos) {
      return WriteStatus::Failed(path, std::make_error_code(std::errc::invalid_argument));
    }
    text += entry;
    text += "\r\n";
  }
  return ReplaceWholeFile(path, text);
}

}  // namespace kv
