#include "tools/kvrelease/key_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include <sodium.h>

namespace kv {

namespace {

std::runtime_error SystemError(const std::filesystem::path& path, const std::string& what) {
  return std::runtime_error(path.string() + ": " + what + ": " + std::strerror(errno));
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EEXIST) throw std::runtime_error(path.string() + ": exists already; a key file is never replaced");
    throw SystemError(path, "cannot be created");
  }
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    errno = saved;
    throw SystemError(path, "cannot be written");
  }
}

}  // namespace

void WriteKeyPair(const std::filesystem::path& secretPath, const std::filesystem::path& publicPath) {
  if (std::filesystem::exists(publicPath)) {
    throw std::runtime_error(publicPath.string() + ": exists already; a key file is never replaced");
  }
  UpdatePublicKey publicKey{};
  UpdateSecretKey secretKey{};
  GenerateUpdateKeyPair(publicKey, secretKey);
  WriteNewFile(secretPath, secretKey, 0600);
  ::sodium_memzero(secretKey.data(), secretKey.size());
  try {
    WriteNewFile(publicPath, publicKey, 0644);
  } catch (...) {
    ::unlink(secretPath.c_str());
    throw;
  }
}

UpdateSecretKey ReadSecretKey(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SystemError(path, "cannot be opened");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw std::runtime_error(path.string() + ": not a regular file");
  }
  if ((info.st_mode & 077) != 0) {
    ::close(fd);
    throw std::runtime_error(path.string() + ": others may read or change this secret key; make it private with chmod 600");
  }
  UpdateSecretKey key{};
  ssize_t n = 0;
  do {
    n = ::read(fd, key.data(), key.size());
  } while (n < 0 && errno == EINTR);
  char extra = 0;
  const bool longer = ::read(fd, &extra, 1) > 0;
  ::close(fd);
  if (n != static_cast<ssize_t>(key.size()) || longer) {
    throw std::runtime_error(path.string() + ": not a secret key from 'kvrelease keygen' (64 bytes)");
  }
  return key;
}

}  // namespace kv
