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
// Why a database did not load, in the words kvscan uses before a scan.
std::string LoadProblem(LoadResult result) {
  switch (result) {
    case LoadResult::Ok: return {};
    case LoadResult::CannotOpen: return "Matrix.DLL or Virus.seq cannot be opened";
    case LoadResult::Truncated: return "a database file is shorter than its header says";
    default: return "tbl02.dir or tbl02 is missing, or there is not enough memory";
  }
}

bool IsGoneOrNotAFile(std::error_code error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
         error == std::errc::too_many_symbolic_link_levels || error == std::errc::is_a_directory ||
         error == std::errc::invalid_argument;
}

}  // namespace

ScanDriver::ScanDriver(ScanContext& context, FileScanner& scanner, ScanDriverSetup setup)
    : context_(context), scanner_(scanner), setup_(std::move(setup)) {
  // The report lines of what was not scanned speak the catalogue's language.
  if (setup_.Message && !context_.message) context_.message = setup_.Message;
}


void ScanDriver::ScanResource(const std::string& path) {
  ScanOptions& options = context_.options;
  SignatureDatabase& database = context_.engine.database;
  options.StopRequested = false;
  options.ScanRunning = true;
  context_.counters = {};

  // A database that will not load (an upgrade renaming its files, a disk
  // failing) is no clean entry: the entry gets the error instead of a
  // summary of zeros.
  if (const LoadResult loaded = database.LoadSignatures(context_.programFolder); loaded != LoadResult::Ok) {
    SayDatabaseNotLoaded(path, LoadProblem(loaded));
    options.ScanRunning = false;
    return;
  }
  if (!database.OpenMacroNameFile(context_.programFolder)) {
    database.FreeSignatures();
    SayDatabaseNotLoaded(path, "tbl02.nam cannot be opened");
    options.ScanRunning = false;
    return;
  }
  TakeImportedSet();
  setup_.Link.SendHold();
  database.ResetNameCache();
  context_.engineBuffer.fill(0);
  SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());

  if (context_.callbacks.EntryScanning) context_.callbacks.EntryScanning(true);
  ScanEntry(path);

  options.ScanRunning = false;
  if (context_.callbacks.EntryScanning) context_.callbacks.EntryScanning(false);

  database.FreeSignatures();
  context_.imported.reset();
  setup_.Link.SendRelease();
  database.CloseMacroNameFile();
}

void ScanDriver::TakeImportedSet() {
  if (!imported_) {
    imported_.emplace(setup_.ImportedPlaces ? setup_.ImportedPlaces(context_.programFolder)
                                            : std::vector<std::string>{});
  }
  bool newProblem = false;
  const LoadedImportedSet& loaded = imported_->Refresh(newProblem);
  if (newProblem) {
    context_.callbacks.PassOver(loaded.path, "imported signatures not used (the shipped ones are): " + loaded.problem);
  }
  context_.imported = loaded.set;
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
    } else if (file.Error == std::errc::invalid_argument) {
      // Named by the user, so its not being scanned is said: a FIFO, socket
      // or device is never opened for reading (it could block or consume).
      SayNotScanned(context_, path, NotScannedReason::NotARegularFile);
    } else {
      SayNotOpened(path, file.Error, NotScannedReason::CannotOpen);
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
  if (entered == FolderStack::PushResult::CannotList) {
    SayNotOpened(folder, stack.ListError(), NotScannedReason::CannotEnter);
  }
  if (entered != FolderStack::PushResult::Entered) return;
  while (!stack.Empty()) {
    FolderLevel& level = stack.Current();
    if (level.Next == level.Entries.size()) {
      const std::size_t leftLength = level.PathLength;
      if (!stack.Pop()) SayNotScanned(context_, path.substr(0, leftLength), NotScannedReason::FolderMoved);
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
    SayNotScanned(context_, path, NotScannedReason::FolderTooDeep, std::to_string(setup_.MaxFolderDepth));
    return;
  }
  const int parentFd = stack.Current().Folder.Get();
  switch (stack.Push(OpenFolder(parentFd, name, false), path.size())) {
    case FolderStack::PushResult::Entered: break;
    case FolderStack::PushResult::AlreadyEntered:
      SayNotScanned(context_, path, NotScannedReason::FolderMountedAgain);
      break;
    case FolderStack::PushResult::CannotList:
      SayNotOpened(path, stack.ListError(), NotScannedReason::CannotEnter);
      break;
  }
}

void ScanDriver::SayNotOpened(const std::string& path, std::error_code error, NotScannedReason reason) {
  if (!IsGoneOrNotAFile(error)) SayNotScanned(context_, path, reason, error.message());
}

void ScanDriver::SayDatabaseNotLoaded(const std::string& path, const std::string& problem) {
  context_.counters.DatabaseNotLoaded = true;
  SayNotScanned(context_, path, NotScannedReason::DatabaseNotLoaded, context_.programFolder + ": " + problem);
}

void ScanDriver::ScanFoundFile(int folderFd, const std::string& name, const std::string& path, bool throughLink) {
  ++context_.counters.FilesSeen;
  if (!scanner_.ClassifyExtension(name)) return;
  OpenedFile file = OpenForReadingAt(folderFd, name, throughLink);
  if (!file.Ok()) SayNotOpened(path, file.Error, NotScannedReason::CannotOpen);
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
