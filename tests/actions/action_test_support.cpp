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

namespace kv::test {

std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

FakeResidentScanner::FakeResidentScanner(std::string path) : path_(std::move(path)) {
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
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
    const ssize_t n = ::recv(client, bytes, sizeof(bytes), MSG_WAITALL);
    ::close(client);
    if (n == 4) codes.push_back(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24);
  }
  return codes;
}

void WriteCleaner(const std::string& programFolder, std::string_view tail) {
  const std::string path = programFolder + "RTML.EXE";
  WriteFile(path, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$1\"; } > args.txt\n" + std::string(tail) + "\n");
  ::chmod(path.c_str(), 0755);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &savedAction_);
  rlimit lowered = saved_;
  lowered.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &lowered);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &saved_);
  ::sigaction(SIGXFSZ, &savedAction_, nullptr);
}

}  // namespace kv::test
