/*
 * Reads from /proc what belongs to a running process: its real user id, taken from the Uid line of
 * its status file, and the path of the program it runs, taken from its exe link. Each function
 * returns nothing or "" when the process has ended or cannot be read.
 */
#include "resident/daemon/process_facts.h"

#include <limits.h>
#include <unistd.h>

#include <charconv>

#include "platform/files/whole_file.h"

namespace kv {

std::optional<uid_t> UserOfProcess(pid_t pid) {
  const FileContents status = ReadWholeFile("/proc/" + std::to_string(pid) + "/status", 1 << 16);
  if (status.Error) return std::nullopt;
  const std::size_t at = status.Bytes.find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  // Skips the five characters of "\nUid:", then any spaces or tabs before the first field.
  std::size_t start = at + 5;
  while (start < status.Bytes.size() && (status.Bytes[start] == ' ' || status.Bytes[start] == '\t')) ++start;
  uid_t uid = 0;
  const char* begin = status.Bytes.data() + start;
  // Only the first field is parsed, the real user id; the fields after it are left unread.
  const auto [end, error] = std::from_chars(begin, status.Bytes.data() + status.Bytes.size(), uid);
  if (error != std::errc{} || end == begin) return std::nullopt;
  return uid;
}

std::string ProgramOfProcess(pid_t pid) {
  char link[PATH_MAX];
  const std::string proc = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminating NUL, so the length it returns bounds the string.
  const ssize_t got = ::readlink(proc.c_str(), link, sizeof(link));
  // A result that fills the whole buffer may have been cut short, so it counts as unreadable and
  // gives "".
  if (got <= 0 || static_cast<std::size_t>(got) >= sizeof(link)) return {};
  return std::string(link, static_cast<std::size_t>(got));
}

}  // namespace kv
