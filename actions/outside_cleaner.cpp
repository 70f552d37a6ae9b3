/*
 * Runs the outside cleaner as its own process; the file counts as cleaned only when it started,
 * finished and exited with kCleanerCleaned.
 */
#include "actions/outside_cleaner.h"

#include "platform/process/process.h"

namespace kv {

bool RunOutsideCleaner(const std::string& path, const std::string& programFolder, std::chrono::milliseconds timeout,
                       const std::function<void()>& idle) {
  const ProcessResult result = RunProcess({programFolder + kCleanerFileName, path}, programFolder, timeout, idle);
  return result.Started && result.Finished && result.ExitCode == kCleanerCleaned;
}

}  // namespace kv
