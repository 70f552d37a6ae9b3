#include "report/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {

namespace {

std::string ReportBytes(const ReportList& report, const StatusWords& words) {
  std::string bytes;
  for (std::size_t i = 0; i < report.size(); ++i) {
    bytes += LogLineText(*report.at(i), words);
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string SystemError(const std::string& what, const std::string& fileName) {
  return what + " " + fileName + ": " + std::strerror(errno);
}

}  // namespace

std::string LogLineText(const ReportEntry& entry, const StatusWords& words) {
  std::string line;
  if (ReportEntryText(entry, words, line) & ReportFlags::rfDetailColumn) {
    line += ' ';
    line += entry.DetailOrEmpty();
  }
  // Names come from scanned files and archives. A line break in one would
  // let an archive write lines of its own into the log, and escape codes
  // would reach the terminal of whoever reads it: control characters show as "?".
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return line;
}

int CreateLog(const std::string& fileName, const ReportList& report, const StatusWords& words) {
  // The new log is written beside the old one and renamed over it, so a full
  // disk never leaves the user with neither log.
  std::string temporary = fileName + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return 1;
  struct stat existing {};
  const mode_t mode = ::stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, ReportBytes(report, words));
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), fileName.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return 1;
  }
  return 0;
}

void AppendLog(const std::string& fileName, const ReportList& report, const StatusWords& words) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw LogWriteError(SystemError("Cannot open", fileName));
  const bool written = WriteAll(fd, ReportBytes(report, words));
  const std::string error = written ? std::string() : SystemError("Cannot write", fileName);
  const bool closed = ::close(fd) == 0;
  if (!written) throw LogWriteError(error);
  if (!closed) throw LogWriteError(SystemError("Cannot write", fileName));
}

std::vector<std::string> ReadLogLines(const std::string& fileName) {
  // Only a regular file is read: a FIFO chosen in the dialog would otherwise
  // hang the window, and a folder would show as an empty log.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("Cannot open " + fileName);
  }
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof(block));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      throw std::runtime_error(SystemError("Cannot read", fileName));
    }
    if (n == 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);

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

}  // namespace kv
