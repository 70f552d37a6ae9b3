#pragma once
// The outside cleaner: a program that ships in the program folder, is given
// the path of one infected file, and ends with exit code 1 when it cleaned it.
// What it does to the file is its own business.

#include <chrono>
#include <functional>
#include <string>

namespace kv {

inline constexpr const char* kCleanerFileName = "RTML.EXE";
// How long a cleaner may take before the file counts as not cleaned.
inline constexpr std::chrono::milliseconds kCleanerTimeout{5000};
// The exit code by which the cleaner says it cleaned the file.
inline constexpr int kCleanerCleaned = 1;

// Runs `programFolder` + "RTML.EXE" with `path` as its one argument (never
// through a shell), in `programFolder`, and waits up to `timeout`, calling
// `idle` now and then. True only when it ended in time with exit code 1; a
// cleaner that cannot be started, ends otherwise or is still running at the
// time-out (it is then stopped) has not cleaned the file.
[[nodiscard]] bool RunOutsideCleaner(const std::string& path, const std::string& programFolder,
                       std::chrono::milliseconds timeout = kCleanerTimeout,
                       const std::function<void()>& idle = {});

}  // namespace kv
