/*
 * Reads a regular file whole, or replaces one by writing a fresh temporary in the same folder,
 * syncing it and renaming it over the path. ReadWholeFile returns either the bytes or an error,
 * never partial bytes. ReplaceWholeFile reports any failure in a WriteStatus for the path and then
 * removes the temporary, leaving the target as it was.
 */
#include "platform/profile/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path without a slash puts the temporary in the current folder. The temporary stays in the
  // target's folder so the rename stays on one file system.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A name no other writer picks: several programs (the scanner, the installer)
// may write into the same folder.
std::string FreshName(const std::string& folder) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name = folder + ".kv-";
  for (int i = 0; i < 4; ++i) {
    // Each of the four rounds takes the low 16 bits of a random number as four hex digits, giving
    // 16 digits in all.
    unsigned bits = random();
    for (int j = 0; j < 4; ++j, bits >>= 4) name += kHex[bits & 0xF];
  }
  return name + ".tmp";
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the rest is sent on the next round.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes the rename itself durable. A failure here changes nothing for the
// caller: the new contents are already in place.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string WriteStatus::Message() const {
  if (Ok()) return {};
  return "Cannot write " + Path + ": " + Error.message();
}

FileContents ReadWholeFile(const std::string& path) {
  FileContents result;
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the fstat checks below then
  // refuse anything that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    result.Error = LastError();
    return result;
  }
  struct stat info{};
  if (::fstat(fd, &info) != 0) {
    result.Error = LastError();
  } else if (S_ISDIR(info.st_mode)) {
    result.Error = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(info.st_mode)) {
    result.Error = std::make_error_code(std::errc::invalid_argument);
  } else {
    char chunk[16384];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result.Error = LastError();
        break;
      }
      if (got == 0) break;
      result.Bytes.append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  // A read that fails part-way returns no bytes, so a cut file never passes for the contents.
  if (result.Error) result.Bytes.clear();
  return result;
}

WriteStatus ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  const std::string folder = FolderOf(path);
  std::string temp;
  int fd = -1;
  // Up to 16 names are tried. A name that is taken (EEXIST) tries another; any other open error
  // fails at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = FreshName(folder);
    // O_EXCL and O_NOFOLLOW make the open fail on an existing name or link instead of writing into
    // it. A new file gets 0666 less the umask.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return WriteStatus::Failed(path, LastError());
  }
  if (fd < 0) return WriteStatus::Failed(path, std::make_error_code(std::errc::file_exists));

  struct stat old{};
  bool ok = true;
  // When the target is an existing regular file, its permission bits are copied, so the
  // replacement keeps the old mode.
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  std::error_code error = ok ? std::error_code() : LastError();
  // A close error is reported only when nothing failed before it; otherwise the earlier error is
  // kept.
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temp.c_str());
    return WriteStatus::Failed(path, error);
  }
  SyncFolder(folder);
  return {};
}

}  // namespace kv
