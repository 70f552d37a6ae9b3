#include "scan/driver/scan_driver.h"

#include <climits>

#include "catalogue/message_numbers.h"
#include "engine/window_reader.h"
#include "scan/driver/folder_listing.h"

namespace kv {

namespace {


// PATH_MAX counts the terminating zero.
bool FitsPathLimit(const std::string& path) { return path.size() < PATH_MAX; }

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

  if (context_.callbacks.SetStartEnabled) context_.callbacks.SetStartEnabled(false);
  if (FitsPathLimit(path)) ScanEntry(path);

  options.ScanRunning = false;
  if (context_.callbacks.SetStartEnabled) context_.callbacks.SetStartEnabled(true);
  if (context_.callbacks.SetStopCaption) context_.callbacks.SetStopCaption(Message(msg::kExitButton));

  database.FreeSignatures();
  setup_.Link.SendRelease();
  database.CloseMacroNameFile();
}

void ScanDriver::ScanEntry(const std::string& path) {
  if (!path.ends_with('/')) {
    ++context_.counters.FilesSeen;
    // Only the kind it sets counts: a file named in the list is scanned
    // whatever its extension.
    scanner_.ClassifyExtension(path);
    scanner_.ScanFile(path);
    return;
  }
  mounts_ = MountView(setup_.ReadMounts ? setup_.ReadMounts() : std::vector<MountPoint>{});
  if (mounts_.IsDriveRoot(path)) CheckSystemArea(context_, path, setup_.SystemArea, setup_.Message);
  if (!mounts_.IsOnPseudoFileSystem(path)) WalkFolder(path, true);
}

void ScanDriver::WalkFolder(const std::string& folder, bool isEntry) {
  // The entry's own folder may be reached through a link, as the user named
  // it; folders met inside it are entered only as what they are.
  const std::vector<FolderEntry> entries = ListFolder(folder, isEntry);
  for (const FolderEntry& entry : entries) {
    if (context_.options.StopRequested) break;
    context_.callbacks.PumpEvents();
    if (context_.options.StopRequested) break;
    if (entry.Name.starts_with('.')) continue;

    const std::string path = folder + entry.Name;
    switch (KindOf(path, entry.Type)) {
      case EntryKind::Folder:
        if (context_.options.CheckSubfolders && FitsPathLimit(path + "/") && !mounts_.IsOnPseudoFileSystem(path)) {
          WalkFolder(path + "/", false);
        }
        break;
      case EntryKind::File:
        if (!FitsPathLimit(path)) break;
        ++context_.counters.FilesSeen;
        if (scanner_.ClassifyExtension(entry.Name)) scanner_.ScanFile(path);
        break;
      case EntryKind::Other:
        break;
    }
  }
}

}  // namespace kv
