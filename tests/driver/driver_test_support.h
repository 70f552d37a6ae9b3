#pragma once
// A scan driver over a real file scanner and the built database, with its
// outside world replaced: no resident scanner unless the test starts one, a
// made-up mount table, and callbacks that record what a window would show.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "scan/driver/scan_driver.h"
#include "tests/driver/fixtures/scan_fixtures.h"

namespace kv::test {

// Listens where a resident scanner would; after the scan it reads the code
// that each queued connection sent, in order.
class FakeResidentScanner {
 public:
  explicit FakeResidentScanner(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, 32) == 0;
  }
  ~FakeResidentScanner() { ::close(fd_); }
  bool Listening() const { return bound_; }

  // The codes of all connections made so far.
  std::vector<unsigned> Codes() {
    std::vector<unsigned> codes;
    for (;;) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) break;
      unsigned char bytes[4] = {};
      const ssize_t n = ::recv(client, bytes, sizeof(bytes), 0);
      ::close(client);
      codes.push_back(n == 4 ? bytes[0] | bytes[1] << 8 | bytes[2] << 16 | unsigned(bytes[3]) << 24 : 0xFFFFFFFFu);
    }
    return codes;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

class DriverHarness {
 public:
  DriverHarness() {
    context.report = &report;
    context.programFolder = BuiltProgramFolder();
    context.tempFolder = temp.Folder();
    context.options.FilterActive = true;
    context.options.CheckSubfolders = true;
    context.options.CheckArchives = true;
    context.callbacks.Pump = [this] {
      ++pumps;
      if (onPump) onPump();
    };
    context.callbacks.SetStatus = [this](const std::string& text) {
      status.push_back(text);
      if (onStatus) onStatus();
    };
    context.callbacks.EntryScanning = [this](bool scanning) { entryScanning.push_back(scanning); };
    setup.Link = DriverLink(socketPath);
    setup.ReadMounts = [this] { return mounts; };
    setup.Message = [](int number) { return "msg" + std::to_string(number); };
  }

  ScanDriver Driver() { return ScanDriver(context, scanner, setup); }

  // The report's lines as "text|detail", findings only, sorted (the walk meets
  // entries in the file system's order).
  std::vector<std::string> Findings() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < report.size(); ++i) {
      const ReportEntry& entry = *report.at(i);
      lines.push_back(std::string(entry.TextOrEmpty()) + "|" + std::string(entry.DetailOrEmpty()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  ScratchFolder temp;
  ScratchFolder tree;
  std::string socketPath = temp.Folder() + "resident.sock";
  ReportList report;
  ScanContext context;
  FileScanner scanner{context};
  ScanDriverSetup setup;
  std::vector<MountPoint> mounts;

  int pumps = 0;
  std::function<void()> onPump;
  std::function<void()> onStatus;
  std::vector<std::string> status;
  std::vector<bool> entryScanning;
};

}  // namespace kv::test
