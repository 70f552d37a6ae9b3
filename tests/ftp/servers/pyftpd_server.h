#pragma once
// A real FTP server for the tests: Debian's pyftpdlib, started as
// "/usr/bin/python3 -m pyftpdlib" (Debian's own interpreter, which sees
// Debian's packages) on 127.0.0.1 with a port the system chooses, serving a
// temporary root folder to the user "ftp" with a password. The server is
// stopped when the object goes.

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/files/scratch_folder.h"

namespace kv::test {

class PyFtpdServer {
 public:
  static constexpr const char* kUser = "ftp";
  static constexpr const char* kPassword = "guest";

  // Starts the server and waits until it listens; throws when it does not.
  PyFtpdServer();
  ~PyFtpdServer();
  PyFtpdServer(const PyFtpdServer&) = delete;
  PyFtpdServer& operator=(const PyFtpdServer&) = delete;

  std::uint16_t Port() const { return port_; }
  // The folder the server serves as "/".
  const std::filesystem::path& Root() const { return root_.Path(); }
  // What the server wrote to its log so far.
  std::string Log() const;

 private:
  ScratchFolder root_;
  ScratchFolder work_;
  int pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace kv::test
