/*
 * Helpers for the action tests: they build report rows as a scan would, run a real scan into a
 * report, and stand in for outside pieces. ScannedEntry stats a file to record its folder, device
 * and inode as the row's origin, and AddScannedFile puts that origin onto a row appended to the
 * report. FakeResidentScanner listens on a nonblocking Unix socket, and Codes drains every pending
 * connection, reading one four-byte code from each. FileSizeLimit saves the limit and signal
 * action it changes and restores both in its destructor.
 */
#include "tests/actions/action_test_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "scan/driver/scan_driver.h"
#include "tests/driver/fixtures/scan_fixtures.h"

namespace kv::test {

ReportEntry ScannedEntry(const std::string& path, std::uint32_t flags, const std::string& detail) {
  ReportEntry entry;
  entry.Text = path;
  entry.Detail = detail;
  entry.Flags = flags;
  struct stat info {};
  // The throw makes a test fail when it lists a file it never wrote.
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("no file " + path);
  // The folder keeps its trailing slash: "/tmp/x/A.EXE" gives "/tmp/x/". A path with no '/' gives
  // npos + 1, which wraps to 0, and so an empty folder.
  entry.Origin = ScannedFileOrigin{path.substr(0, path.rfind('/') + 1), static_cast<std::uint64_t>(info.st_dev),
                                   static_cast<std::uint64_t>(info.st_ino)};
  return entry;
}

ReportEntry& AddScannedFile(ReportList& report, const std::string& path, std::uint32_t flags,
                            const std::string& detail) {
  ReportEntry& entry = report.AddReportEntry(path, detail, flags);
  // ScannedEntry is used here only for its origin; the row itself is created by the report.
  entry.Origin = ScannedEntry(path, flags, detail).Origin;
  return entry;
}

void ScanInto(ReportList& report, const std::string& resource, unsigned workers) {
  // The temporary folder lives until the function returns, after ScanResource has finished with
  // it.
  ScratchFolder temp;
  ScanContext context;
  context.report = &report;
  context.programFolder = BuiltProgramFolder();
  context.tempFolder = temp.Folder();
  context.options.FilterActive = true;
  context.options.CheckSubfolders = true;
  context.options.CheckArchives = true;
  FileScanner scanner(context);
  ScanDriverSetup setup;
  // No process listens on this socket, and the mount list is empty.
  setup.Link = DriverLink(temp.Folder() + "nobody.sock");
  setup.ReadMounts = [] { return std::vector<MountPoint>{}; };
  setup.Workers = workers;
  ScanDriver(context, scanner, setup).ScanResource(resource);
}

std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // Byte 251 is 0 again, so the pattern does not repeat at any power-of-two offset.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

FakeResidentScanner::FakeResidentScanner(std::string path) : path_(std::move(path)) {
  // SOCK_NONBLOCK makes accept4 in Codes fail at once when no connection waits, instead of
  // blocking the test.
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating null.
  if (path_.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  // The listen backlog is 8, so up to eight connections can wait here before Codes is called.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 8) != 0) {
    throw std::runtime_error("cannot listen on " + path_);
  }
}

FakeResidentScanner::~FakeResidentScanner() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::vector<std::uint32_t> FakeResidentScanner::Codes() {
  std::vector<std::uint32_t> codes;
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    unsigned char bytes[4] = {};
    // The accepted socket is blocking, so MSG_WAITALL waits until four bytes arrive or the peer
    // closes.
    const ssize_t n = ::recv(client, bytes, sizeof(bytes), MSG_WAITALL);
    ::close(client);
    // The code is read little-endian: bytes 01 00 00 00 give 1. bytes[3] is widened before the
    // shift by 24. A connection that sent fewer than four bytes is skipped.
    if (n == 4) codes.push_back(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24);
  }
  return codes;
}

void WriteCleaner(const std::string& programFolder, std::string_view tail) {
  // No separator is added, so programFolder must end in '/'.
  const std::string path = programFolder + "RTML.EXE";
  // Both lines go to args.txt in the script's working folder, which lets a test check where and
  // with what argument the cleaner ran.
  WriteFile(path, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$1\"; } > args.txt\n" + std::string(tail) + "\n");
  ::chmod(path.c_str(), 0755);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  struct sigaction ignore {};
  // The signal is ignored before the limit drops, so no write in between can end the process.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &savedAction_);
  rlimit lowered = saved_;
  // Only the soft limit is lowered; the hard limit stays as saved.
  lowered.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

}  // namespace kv::test
