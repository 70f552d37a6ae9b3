#include "report/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "platform/files/file_writes.h"

namespace kv {

namespace {

// A new log file: readable by others, as logs are meant to be passed on.
constexpr unsigned kNewLogMode = 0644;

std::string ReportBytes(const ReportList& report, const StatusWords& words, std::size_t firstEntry = 0) {
  std::string bytes;
  for (std::size_t i = firstEntry; i < report.size(); ++i) {
    bytes += LogLineText(*report.at(i), words);
    bytes += "\r\n";
  }
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

std::string LogLineText(const ReportEntry& entry, const StatusWords& words) {
  std::string line;
  if (ReportEntryText(entry, words, line) & ReportFlags::rfDetailColumn) {
    line += ' ';
    line += entry.DetailOrEmpty();
  }
  return OneLine(std::move(line));
}

std::string OneLine(std::string text) {
  // Names come from scanned files and archives. A line break in one would
  // let an archive write lines of its own into the log, and escape codes
  // would reach the terminal of whoever reads it: control characters show as "?".
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

WriteStatus CreateLog(const std::string& fileName, const ReportList& report, const StatusWords& words) {
  // The new log is written beside the old one and renamed over it, so a full
  // disk never leaves the user with neither log.
  return ReplaceWholeFile(fileName, ReportBytes(report, words), kNewLogMode);
}

WriteStatus AppendLog(const std::string& fileName, const ReportList& report, const StatusWords& words,
                      std::size_t firstEntry) {
  Descriptor log(sys::Open(fileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kNewLogMode));
  if (!log.IsOpen()) return WriteStatus::Failed(fileName, {errno, std::generic_category()});
  struct stat before {};
  const bool sized = ::fstat(log.Get(), &before) == 0;
  std::error_code error = WriteAll(log.Get(), ReportBytes(report, words, firstEntry));
  if (!error && sys::FSync(log.Get()) != 0) error = {errno, std::generic_category()};
  // A report that went in part-way is taken back, so the log ends with whole
  // lines of earlier reports instead of a cut one.
  if (error && sized) static_cast<void>(sys::FTruncate(log.Get(), before.st_size));
  if (const std::error_code closed = log.Close(); !error) error = closed;
  if (error) return WriteStatus::Failed(fileName, error);
  return {};
}

LogLines ReadLogLines(const std::string& fileName) {
  // Only a regular file is read: a FIFO chosen in the dialog would otherwise
  // hang the window, and a folder would show as an empty log.
  const FileContents file = ReadWholeFile(fileName);
  if (file.Error) return {{}, file.Error};
  return {SplitLines(file.Bytes), {}};
}

}  // namespace kv
