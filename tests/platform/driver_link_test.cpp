#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/driverlink/driver_link.h"
#include "platform/driverlink/resident_state.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A resident scanner stand-in: listens and reads what one connection sent.
class FakeResidentScanner {
 public:
  explicit FakeResidentScanner(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps sun_path terminated even when the path is cut to fit.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // Binding fails if the socket file already exists, so callers remove or use a fresh path
    // first.
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~FakeResidentScanner() { ::close(fd_); }

  std::vector<unsigned char> Receive() {
    const int client = ::accept(fd_, nullptr, nullptr);
    // MSG_WAITALL with a 16-byte buffer returns early only when the peer closes. A four-byte
    // result therefore also shows that the link closed its connection after sending.
    std::vector<unsigned char> bytes(16);
    const ssize_t n = ::recv(client, bytes.data(), bytes.size(), MSG_WAITALL);
    ::close(client);
    // A failed recv yields an empty vector rather than a negative size.
    bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int fd_ = -1;
};

TEST(DriverLinkTest, SendsHoldAndReleaseOnFreshConnections) {
  const fs::path path = fs::temp_directory_path() / ("kvdrv-" + std::to_string(::getpid()) + ".sock");
  // Clears any socket file left at this path, which would make bind fail.
  fs::remove(path);
  FakeResidentScanner scanner(path.string());
  const DriverLink link(path.string());
  EXPECT_TRUE(link.SendHold());
  EXPECT_EQ(scanner.Receive(), (std::vector<unsigned char>{1, 0, 0, 0}));
  EXPECT_TRUE(link.SendRelease());
  EXPECT_EQ(scanner.Receive(), (std::vector<unsigned char>{2, 0, 0, 0}));
  fs::remove(path);
}

TEST(DriverLinkTest, NobodyListeningIsNotAnError) {
  EXPECT_FALSE(DriverLink("/nonexistent/karvelon-driver.sock").SendHold());
  // 200 characters exceed what sun_path can hold, so no connection is attempted.
  EXPECT_FALSE(DriverLink(std::string(200, 'x')).SendHold());
}

TEST(DriverLinkTest, TheFallbackGetsTheCodeWhenTheFirstSocketTakesNothing) {
  const fs::path folder = fs::temp_directory_path() / ("kvdrv-fallback-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Only the fallback path has a listener; missing.sock is never created.
  FakeResidentScanner system((folder / "system.sock").string());
  const DriverLink link((folder / "missing.sock").string(), (folder / "system.sock").string());
  // The stand-in never acknowledges: the link waits a moment, then goes on.
  EXPECT_TRUE(link.SendHold());
  EXPECT_EQ(system.Receive(), (std::vector<unsigned char>{1, 0, 0, 0}));
  fs::remove_all(folder);
}

TEST(ResidentStateTest, ARootListenerRunsAnInstalledUnitIsStoppedElseNotInstalled) {
  const fs::path folder = fs::temp_directory_path() / ("kvdrv-state-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string socket = (folder / "driver.sock").string();
  const std::string unit = (folder / "karvelon-resident.service").string();
  // No unit file exists yet, so NotInstalled.
  EXPECT_EQ(SystemResidentState(socket, {unit}), ResidentState::NotInstalled);
  { std::ofstream(unit) << "[Unit]\n"; }
  // The first candidate does not exist. The existing second one, with no listener, gives Stopped.
  EXPECT_EQ(SystemResidentState(socket, {(folder / "other").string(), unit}), ResidentState::Stopped);
  {
    FakeResidentScanner listener(socket);
    // Only root's listener is the system's scanner.
    EXPECT_EQ(SystemResidentState(socket, {}), ::geteuid() == 0 ? ResidentState::Running : ResidentState::NotInstalled);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace kv
