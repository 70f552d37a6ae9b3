#include "scan/driver/scan_driver.h"

#include <fcntl.h>

#include <optional>

#include "catalogue/message_numbers.h"
#include "engine/window_reader.h"
#include "platform/files/file_reads.h"
#include "scan/driver/file_scan_pool.h"
#include "scan/driver/folder_listing.h"

namespace kv {

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The name no longer leads to what the listing showed (it went, or became a
// link or something other than a file) or never led to a regular file: no
// line for that, as for any file that is not one.
bool IsGoneOrNotAFile(std::error_code error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
         error == std::errc::too_many_symbolic_link_levels || error == std::errc::is_a_directory ||
         error == std::errc::invalid_argument;
}

}  // namespace

ScanDriver::ScanDriver(ScanContext& context, FileScanner& scanner, ScanDriverSetup setup)
    : context_(context), scanner_(scanner), setup_(std::move(setup)) {}

std::string ScanDriver::Message(MessageNumber number) const { return setup_.Message ? setup_.Message(number) : std::string(); }

void ScanDriver::ScanResource(const std::string& path) {
  ScanOptions& options = context_.options;
  SignatureDatabase& database = context_.engine.database;
  options.StopRequested = false;
  options.ScanRunning = true;
  context_.counters = {};

  if (database.LoadSignatures(context_.programFolder) != LoadResult::Ok) {
    options.ScanRunning = false;
    return;
  }
  if (!database.OpenMacroNameFile(context_.programFolder)) {
    database.FreeSignatures();
    options.ScanRunning = false;
    return;
  }
  setup_.Link.SendHold();
  database.ResetNameCache();
  context_.engineBuffer.fill(0);
  SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());

  if (context_.callbacks.EntryScanning) context_.callbacks.EntryScanning(true);
  ScanEntry(path);

  options.ScanRunning = false;
  if (context_.callbacks.EntryScanning) context_.callbacks.EntryScanning(false);

  database.FreeSignatures();
  setup_.Link.SendRelease();
  database.CloseMacroNameFile();
}

void ScanDriver::ScanEntry(const std::string& path) {
  context_.resource = path.ends_with('/') ? path : path.substr(0, path.rfind('/') + 1);
  if (!path.ends_with('/')) {
    ++context_.counters.FilesSeen;
    // Only the kind it sets counts: a file named in the list is scanned
    // whatever its extension.
    scanner_.ClassifyExtension(path);
    const OpenedFile file = OpenForReading(path);
    if (file.Ok()) {
      scanner_.ScanOpenedFile(path, file);
    } else {
      SayNotOpened(path, file.Error, "not scanned");
    }
    return;
  }
  mounts_ = MountView(setup_.ReadMounts ? setup_.ReadMounts() : std::vector<MountPoint>{});
  if (mounts_.IsDriveRoot(path)) CheckSystemArea(context_, path, setup_.SystemArea, setup_.Message);
  if (mounts_.IsOnPseudoFileSystem(path)) return;

  std::optional<FileScanPool> pool;
  if (setup_.Workers > 1) pool.emplace(context_, scanner_.Limits(), setup_.Workers);
  pool_ = pool ? &*pool : nullptr;
  WalkFolder(path);
  if (pool) pool->Finish();
  pool_ = nullptr;
}

void ScanDriver::WalkFolder(const std::string& folder) {
  // The entry's own folder may be reached through a link, as the user named
  // it; folders met inside it are entered only as what they are.
  FolderStack stack;
  std::string path = folder;
  const FolderStack::PushResult entered =
      stack.Push(OpenFolder(AT_FDCWD, WithoutTrailingSlash(folder), true), path.size());
  if (entered == FolderStack::PushResult::CannotList) SayNotOpened(folder, stack.ListError(), "not entered");
  if (entered != FolderStack::PushResult::Entered) return;
  while (!stack.Empty()) {
    FolderLevel& level = stack.Current();
    if (level.Next == level.Entries.size()) {
      const std::size_t leftLength = level.PathLength;
      if (!stack.Pop()) {
        context_.callbacks.PassOver(path.substr(0, leftLength),
                                    "the folder above it was moved while it was walked; the walk ends here");
      }
      continue;
    }
    const FolderEntry& entry = level.Entries[level.Next++];
    if (context_.options.StopRequested) break;
    context_.callbacks.PumpEvents();
    if (context_.options.StopRequested) break;
    if (entry.Name.starts_with('.')) continue;

    path.resize(level.PathLength);
    path += entry.Name;
    const int folderFd = level.Folder.Get();
    switch (KindOf(folderFd, entry)) {
      case EntryKind::Folder:
        if (context_.options.CheckSubfolders && !mounts_.IsOnPseudoFileSystem(path)) {
          path += '/';
          EnterFolder(stack, entry.Name, path);
        }
        break;
      case EntryKind::File:
        ScanFoundFile(folderFd, entry.Name, path, false);
        break;
      case EntryKind::LinkedFile:
        ScanFoundFile(folderFd, entry.Name, path, true);
        break;
      case EntryKind::Other:
        break;
    }
  }
}

void ScanDriver::EnterFolder(FolderStack& stack, const std::string& name, const std::string& path) {
  if (stack.Depth() >= setup_.MaxFolderDepth) {
    context_.callbacks.PassOver(path, "not entered: more than " + std::to_string(setup_.MaxFolderDepth) +
                                          " folders below the scanned folder");
    return;
  }
  const int parentFd = stack.Current().Folder.Get();
  switch (stack.Push(OpenFolder(parentFd, name, false), path.size())) {
    case FolderStack::PushResult::Entered: break;
    case FolderStack::PushResult::AlreadyEntered:
      context_.callbacks.PassOver(path, "not entered: it is a folder above it, mounted again below itself");
      break;
    case FolderStack::PushResult::CannotList: SayNotOpened(path, stack.ListError(), "not entered"); break;
  }
}

void ScanDriver::SayNotOpened(const std::string& path, std::error_code error, const char* what) {
  if (!IsGoneOrNotAFile(error)) context_.callbacks.PassOver(path, std::string(what) + ": " + error.message());
}

void ScanDriver::ScanFoundFile(int folderFd, const std::string& name, const std::string& path, bool throughLink) {
  ++context_.counters.FilesSeen;
  if (!scanner_.ClassifyExtension(name)) return;
  OpenedFile file = OpenForReadingAt(folderFd, name, throughLink);
  if (!file.Ok()) SayNotOpened(path, file.Error, "not scanned");
  if (pool_ == nullptr && file.Ok()) {
    scanner_.ScanOpenedFile(path, file);
    return;
  }
  // The scanner shows what it scans; a file it never gets (it would not
  // open, or another thread scans it) shows here all the same.
  context_.callbacks.Status(path);
  if (file.Ok()) pool_->Submit(path, name, std::move(file));
}

}  // namespace kv
