#include "scan/filescan/temporary_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

#include "platform/files/descriptor.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::error_code LastError() { return {errno, std::generic_category()}; }

// The process a folder is named after, or -1 for a name that is no process
// number (left alone: not ours to judge).
pid_t ProcessOf(const std::string& name) {
  pid_t pid = -1;
  const char* end = name.data() + name.size();
  const auto [stop, error] = std::from_chars(name.data(), end, pid);
  if (error != std::errc() || stop != end || pid <= 0) return -1;
  return pid;
}

bool Runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Makes `folder` the user's private folder, or tells why it cannot be.
std::error_code TakeUserFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return LastError();
  // Opened without following a link, then judged by what was opened.
  Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.IsOpen()) return errno == ELOOP ? std::make_error_code(std::errc::too_many_symbolic_link_levels)
                                              : LastError();
  struct stat status {};
  if (::fstat(opened.Get(), &status) != 0) return LastError();
  if (!S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if (status.st_uid != ::getuid()) return std::make_error_code(std::errc::permission_denied);
  if ((status.st_mode & 07777) != 0700 && ::fchmod(opened.Get(), 0700) != 0) return LastError();
  return {};
}

}  // namespace

std::string ProcessTempFolder::UserFolder(const std::string& base) {
  std::string folder = base;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "karvelon-" + std::to_string(::getuid()) + "/";
}

ProcessTempFolder::ProcessTempFolder(const std::string& base) {
  const std::string user = UserFolder(base);
  if (base.empty()) {
    Fail(user, std::make_error_code(std::errc::invalid_argument));
    return;
  }
  if (const std::error_code error = TakeUserFolder(user.substr(0, user.size() - 1))) {
    Fail(user, error);
    return;
  }

  const pid_t self = ::getpid();
  std::error_code error;
  for (fs::directory_iterator it(user, error), end; !error && it != end; it.increment(error)) {
    const pid_t owner = ProcessOf(it->path().filename().string());
    // Our own number left by an ended process of the same number is stale too.
    if (owner < 0 || (owner != self && Runs(owner))) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
  const std::string own = user + std::to_string(self) + "/";
  if (::mkdir(own.c_str(), 0700) != 0) {
    Fail(own, LastError());
    return;
  }
  path_ = own;
}

ProcessTempFolder::~ProcessTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ProcessTempFolder::Fail(std::string folder, std::error_code error) {
  problem_ = std::move(folder);
  error_ = error;
}

}  // namespace kv
