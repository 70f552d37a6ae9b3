/*
 * Creates and reads the raw key files of kvrelease. WriteKeyPair generates a pair and writes the
 * secret file before the public one. If the public file fails, it deletes the new secret file, so
 * a failed run does not leave a secret key without its public key. WriteNewFile refuses any
 * existing path or symlink and removes its own partial file on error. ReadSecretKey accepts only a
 * private file of exactly the key's size.
 */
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

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"

namespace kv {

namespace {

std::runtime_error SystemError(const std::filesystem::path& path, const std::string& what) {
  // The message is built from errno, so this must be called directly after the failing system
  // call.
  return std::runtime_error(path.string() + ": " + what + ": " + std::strerror(errno));
}

void WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode) {
  // O_CREAT with O_EXCL makes open fail on any existing path, and O_NOFOLLOW refuses a symlink as
  // the last component.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.IsOpen()) {
    if (errno == EEXIST) throw std::runtime_error(path.string() + ": exists already; a key file is never replaced");
    throw SystemError(path, "cannot be created");
  }
  std::error_code error;
  // The mode given to open is reduced by the umask, so fchmod sets it exactly.
  if (::fchmod(fd.Get(), mode) != 0) error = {errno, std::generic_category()};
  if (!error) error = WriteAll(fd.Get(), bytes);
  if (!error && ::fsync(fd.Get()) != 0) error = {errno, std::generic_category()};
  // Close always runs, but its error is kept only when nothing failed before, so the first error
  // is the one reported.
  if (const std::error_code closed = fd.Close(); !error) error = closed;
  if (error) {
    ::unlink(path.c_str());
    throw std::runtime_error(path.string() + ": cannot be written: " + error.message());
  }
}

}  // namespace

void WriteKeyPair(const std::filesystem::path& secretPath, const std::filesystem::path& publicPath) {
  // Checking the public path first means an existing public file fails the run before any secret
  // key is written.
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
  const OpenedFile file = OpenForReading(path.string());
  if (file.Error == std::errc::is_a_directory || file.Error == std::errc::invalid_argument) {
    throw std::runtime_error(path.string() + ": not a regular file");
  }
  if (!file.Ok()) throw std::runtime_error(path.string() + ": cannot be opened: " + file.Error.message());
  struct stat info {};
  if (::fstat(file.File.Get(), &info) != 0) throw SystemError(path, "cannot be opened");
  // 077 masks the group and other permission bits; a mode of 0640 leaves 040 and is refused.
  if ((info.st_mode & 077) != 0) {
    throw std::runtime_error(path.string() + ": others may read or change this secret key; make it private with chmod 600");
  }
  UpdateSecretKey key{};
  std::uint8_t extra = 0;
  const bool whole = ReadExactlyAt(file.File.Get(), 0, key);
  // The key must fill completely and a one-byte read past it must find nothing, so a file of 63 or
  // 65 bytes is refused.
  const bool longer = ReadAt(file.File.Get(), key.size(), {&extra, 1}).Count > 0;
  if (!whole || longer) {
    throw std::runtime_error(path.string() + ": not a secret key from 'kvrelease keygen' (64 bytes)");
  }
  return key;
}

}  // namespace kv
