#include "actions/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "actions/extension_change.h"
#include "platform/files/file_calls.h"
#include "platform/files/fresh_file.h"

namespace kv {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Reason(int error) { return std::generic_category().message(error); }

CopyOutcome Failure(std::string problem) {
  CopyOutcome outcome;
  outcome.Problem = std::move(problem);
  return outcome;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NumberedName(const std::string& name, int number) {
  char suffix[8];
  std::snprintf(suffix, sizeof(suffix), ".%03d", number);
  return name + suffix;
}

CopyOutcome CopyOpenFileTo(const OpenedFile& source, const std::string& fileName,
                           const std::string& destinationFolder) {
  struct stat sourceInfo {};
  if (::fstat(source.File.Get(), &sourceInfo) != 0) return Failure(Reason(errno));

  // The folder the user chose, opened once: the copy, its name and the sync
  // all happen in this folder, whatever its path comes to mean meanwhile.
  const Descriptor folder(sys::Open(destinationFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return Failure("the destination folder cannot be opened: " + Reason(errno));

  // The source itself (reached by its own name or by a hard link) is never
  // copied onto: copying a file into its own folder is refused.
  struct stat existing {};
  if (::fstatat(folder.Get(), fileName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      SameFile(sourceInfo, existing)) {
    CopyOutcome same;
    same.Result = CopyResult::SameFile;
    return same;
  }

  // The copy is made under a fresh name and takes a name of its own only
  // once it is whole and on the disk, and the folder is synced after that:
  // a move deletes its source right after, so "copied" must mean the copy
  // survives a power cut. A read or write that stops short (a full disk, a
  // file size limit) is a failure, not something to go on from.
  FreshFile copy = CreateFreshFileAt(folder.Get(), ".kv-copy-", 0666);
  if (copy.Error) return Failure(copy.Error.message());
  std::uint64_t copied = 0;
  std::error_code error = CopyContents(source.File.Get(), copy.File.Get(), copied, kCopyBlockSize);
  struct stat copyInfo {};
  if (!error && (::fstat(copy.File.Get(), &copyInfo) != 0 || static_cast<std::uint64_t>(copyInfo.st_size) != copied ||
                 copied != static_cast<std::uint64_t>(sourceInfo.st_size))) {
    error = std::make_error_code(std::errc::io_error);
  }
  if (!error && sys::FSync(copy.File.Get()) != 0) error = {errno, std::generic_category()};
  if (const std::error_code closed = copy.File.Close(); !error) error = closed;

  // A name already there, whatever it is (another infected file of the same
  // name, a symlink, a folder), is never replaced: the next number is tried.
  CopyOutcome outcome;
  if (!error) {
    int claimed = EEXIST;
    for (int number = 0; number <= kMaxCopyNumber && claimed == EEXIST; ++number) {
      const std::string name = number == 0 ? fileName : NumberedName(fileName, number);
      claimed = RenameWithoutReplacingAt(folder.Get(), copy.Path, folder.Get(), name);
      if (claimed == 0) outcome.Target = destinationFolder + name;
    }
    if (claimed == EEXIST) {
      outcome.Problem = "every name from " + fileName + " to " + NumberedName(fileName, kMaxCopyNumber) +
                        " is taken in the destination folder";
    } else if (claimed != 0) {
      error = {claimed, std::generic_category()};
    }
  }
  if (outcome.Target.empty()) {
    // An incomplete copy must not be taken for the file it was copied from.
    static_cast<void>(sys::UnlinkAt(folder.Get(), copy.Path));
    if (outcome.Problem.empty()) outcome.Problem = error.message();
    outcome.Target.clear();
    return outcome;
  }
  if (sys::FSync(folder.Get()) != 0) {
    outcome.Problem = "the destination folder cannot be synced: " + Reason(errno);
    outcome.Target.clear();
    return outcome;
  }
  outcome.Result = CopyResult::Copied;
  return outcome;
}

CopyOutcome CopyFileTo(const std::string& source, const std::string& destinationFolder) {
  // A FIFO put where the file was cannot stall the action: anything but a
  // regular file is refused without waiting.
  const OpenedFile in = OpenForReading(source);
  if (!in.Ok()) return Failure(in.Error.message());
  return CopyOpenFileTo(in, FileNamePart(source), destinationFolder);
}

}  // namespace kv
