#pragma once
// The resident scanner's end of the driver link: a Unix-domain socket where
// each connection sends one code of 4 little-endian bytes. DriverHold and
// DriverRelease change the sender's own holds (its pid from SO_PEERCRED) and
// are answered with one byte once in force;
// Subscribe keeps the connection open and gets one line per finding
// ("path<TAB>signature<TAB>pid\n"); Status gets the status text and the
// connection is closed. Anything else closes the connection.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/descriptor.h"

namespace kv {

inline constexpr const char* kResidentSocketPath = "/run/karvelon/driver.sock";

inline constexpr std::uint32_t kDriverCodeHold = 1;
inline constexpr std::uint32_t kDriverCodeRelease = 2;
inline constexpr std::uint32_t kDriverCodeSubscribe = 3;
inline constexpr std::uint32_t kDriverCodeStatus = 4;

struct DriverRequest {
  std::uint32_t Code = 0;
  pid_t Pid = 0;
  uid_t Uid = 0;
  Descriptor Pidfd;      // the peer's, when the kernel gives one
  Descriptor Connection;  // the answer goes here
};

class DriverSocket {
 public:
  // Listens at `path` (its folder is made, a stale socket replaced); anyone
  // may connect, since a hold only ever serves the sender.
  std::error_code Listen(const std::string& path);
  int Fd() const { return listener_.Get(); }
  const std::string& Path() const { return path_; }

  // Accepts what is waiting; returns the requests whose code arrived. A
  // connection that sends nothing in time is dropped.
  std::vector<DriverRequest> Serve();
  std::vector<int> WaitingFds() const;
  bool HasWaiting() const { return !waiting_.empty(); }

  ~DriverSocket();

 private:
  struct Waiting {
    Descriptor Connection;
    std::chrono::steady_clock::time_point Since;
  };
  Descriptor listener_;
  std::string path_;
  std::vector<Waiting> waiting_;
};

// Sends `text` to a connection without waiting; false when it would block or failed.
bool SendWithoutWaiting(int fd, const std::string& text);

}  // namespace kv
