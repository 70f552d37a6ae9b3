#pragma once
// The temporary copy of an archive member that is scanned again (a nested
// archive or a document). Its name is ours: "ZIP" and six random characters
// in the temporary folder, made by mkstemp, so the file is new, empty and
// readable by its owner only (0600). It is removed when the object goes,
// whatever happened to the member.

#include <string>
#include <system_error>

#include "platform/files/descriptor.h"

namespace kv {

class TemporaryFile {
 public:
  // Creates the file in `folder` (with or without a trailing "/"). IsOpen()
  // tells whether that worked, Error() why not; an empty folder name is
  // refused, so a copy never lands in whatever the working folder happens to be.
  explicit TemporaryFile(const std::string& folder);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  int Fd() const { return file_.Get(); }
  const std::string& Path() const { return path_; }
  std::error_code Error() const { return error_; }

  // Closes the file, keeping it on disk, and tells how that went: the error
  // can be the last of the writes failing.
  [[nodiscard]] std::error_code Close();

 private:
  std::string path_;
  Descriptor file_;
  std::error_code error_;
  bool created_ = false;
};

}  // namespace kv
