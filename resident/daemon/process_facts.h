#pragma once
// What /proc says about the process behind an event: its real user and the
// program it runs. Read only when a setting needs it (excluded users or
// programs, a finding's report).

#include <sys/types.h>

#include <optional>
#include <string>

namespace kv {

std::optional<uid_t> UserOfProcess(pid_t pid);
std::string ProgramOfProcess(pid_t pid);  // "" when gone or hidden

}  // namespace kv
