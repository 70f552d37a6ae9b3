#pragma once
// The folder a process keeps its temporary copies of archive members in.
//
// A copy lives only while its member is scanned, but a process killed
// outright (kill -9, a power cut) leaves it behind, and some are the size of
// a whole member. So the copies never go loose into $TMPDIR: each process
// keeps them in a folder of its own, "<base>/karvelon-<uid>/<pid>/", and every
// start (of the window and of kvscan) removes the folders of the processes
// that have ended, with what they hold. Several scanners may run at once: a
// folder whose process still runs is left alone.
//
// "karvelon-<uid>" is the user's: made with mode 0700, and refused when it is
// a symbolic link, not a folder, or another user's (someone else may have
// made the name first in a shared /tmp, to read or swap the copies).

#include <string>
#include <system_error>

namespace kv {

class ProcessTempFolder {
 public:
  // Takes the user's folder under `base` (with or without a trailing "/"),
  // clears what ended processes left there, and makes this process's folder.
  explicit ProcessTempFolder(const std::string& base);
  // Removes this process's folder with whatever is still in it.
  ~ProcessTempFolder();
  ProcessTempFolder(const ProcessTempFolder&) = delete;
  ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;

  bool Ok() const { return !error_; }
  // This process's folder, ending with "/"; empty when it could not be made.
  const std::string& Path() const { return path_; }
  // Why not, and the folder that was in the way.
  std::error_code Error() const { return error_; }
  const std::string& Problem() const { return problem_; }

  // The user's folder under `base`: "<base>/karvelon-<uid>/".
  static std::string UserFolder(const std::string& base);

 private:
  void Fail(std::string folder, std::error_code error);

  std::string path_;
  std::string problem_;
  std::error_code error_;
};

}  // namespace kv
