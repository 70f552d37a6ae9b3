#include "setup/install/installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"
#include "platform/profile/profile_file.h"
#include "platform/registry/registry.h"
#include "formats/zip/zip_reader.h"
#include "setup/install/staged_files.h"

namespace kv {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Archives made on Unix carry the file's permission bits in the upper half of
// the external attributes; programs need their execute bits. Other archives
// give plain files. The owner may always read and write what was installed.
mode_t MemberMode(const ZipCentralHeader& central) {
  constexpr unsigned kMadeByUnix = 3;
  const mode_t unixMode = static_cast<mode_t>(central.ExternalAttributes >> 16);
  const mode_t type = unixMode & S_IFMT;
  if ((central.VersionMadeBy >> 8) != kMadeByUnix || (type != S_IFREG && type != 0)) return 0644;
  return (unixMode & 0755) | 0600;
}


}  // namespace

std::uint64_t Installation::FreeSpaceCheck(const std::string& destination) {
  const std::uint64_t free = DestinationFreeSpace(destination, services_.FreeSpace);
  view_.ShowFreeSpace(free);
  return free;
}

InstallOutcome Installation::Run(const InstallRequest& request) {
  MessageCatalogue catalogue(request.SetupFolder + kLanguageFileName);
  catalogue.SetLanguageNumber(request.Language);
  copying_ = catalogue.GetDisplayText(msg::kSetupCopying);
  cannotWrite_ = catalogue.GetDisplayText(msg::kSetupCannotWrite);

  // The language goes to the scanner's settings on every click, even when the
  // installation is refused below.
  const WriteStatus language = ProfileFile(services_.SettingsFile).WriteInteger("LANGUE", "SETUP", request.Language);
  if (!language.Ok()) {
    view_.ShowError(language.Message());
    return InstallOutcome::Refused;
  }

  installing_ = true;
  abort_ = false;
  failed_ = false;
  copied_ = 0;
  const PackageScriptRead read = ReadPackageScript(request.SetupFolder + kPackageScriptName);
  const bool scriptRead = read.Result == PackageScriptRead::Outcome::Read;
  const std::uint64_t required =
      scriptRead ? RequiredSpace(request.SetupFolder, read.Script) : kMinimumRequiredSpace;
  view_.SetProgressMax(static_cast<std::int64_t>(required));

  const std::uint64_t free = FreeSpaceCheck(request.Destination);
  view_.SetInstallEnabled(false);
  if (free < required) {
    view_.ShowError(catalogue.GetDisplayText(msg::kSetupNotEnoughSpace));
    view_.SetInstallEnabled(true);
    installing_ = false;
    return InstallOutcome::Refused;
  }

  // The destination folder itself is made here; the folders above it must exist.
  const std::string destination = WithTrailingSlash(request.Destination);
  if (!IsFolder(destination) && ::mkdir(destination.c_str(), 0755) != 0) {
    view_.ShowError(catalogue.GetDisplayText(msg::kSetupCannotCreateFolder));
    abort_ = true;
  }

  if (read.Result == PackageScriptRead::Outcome::NotFound) {
    view_.ShowError(std::string(kPackageNotFound));
    abort_ = true;
  } else if (read.Result == PackageScriptRead::Outcome::Malformed) {
    view_.ShowError(std::string(kPackageDamaged) + read.Problem);
    abort_ = true;
  } else {
    view_.ShowScript(read.Script.Lines);
  }
  const bool refusedEarly = abort_;

  StagedFiles staged(destination);
  if (scriptRead) {
    for (const PackageFileEntry& file : read.Script.Files) {
      if (failed_ || abort_) break;
      if (file.Prompt) view_.ShowChangeDiskette(PromptText(*file.Prompt));
      InstallFile(request.SetupFolder, destination, file, staged);
    }
    if (!failed_ && !abort_ && read.Script.PromptBeforeEnd)
      view_.ShowChangeDiskette(PromptText(*read.Script.PromptBeforeEnd));
  }

  view_.SetStatus(std::string(kCompletedStatus));

  // The files go in place before the registration, which is undone with them
  // should it fail.
  if (!failed_ && !abort_) {
    std::string target;
    if (const std::error_code error = staged.Commit(target)) {
      view_.ShowError("Cannot install " + target + ": " + error.message());
      failed_ = true;
    }
  }
  if (!failed_ && !abort_) Register(destination, request.RegisterDriver);

  const bool succeeded = !failed_ && !abort_;
  if (succeeded) {
    staged.Keep();
    AddMenuEntries(destination, read.Script);
  } else {
    view_.SetStatus(std::string(kErrorsStatus));
    staged.Discard();
    view_.SetInstallEnabled(true);
  }
  installing_ = false;
  if (!succeeded) return refusedEarly ? InstallOutcome::Refused : InstallOutcome::Failed;

  StartScanner(destination);
  view_.Close();
  return InstallOutcome::Installed;
}

void Installation::InstallFile(const std::string& setupFolder, const std::string& destination,
                               const PackageFileEntry& file, StagedFiles& staged) {
  ZipEntry archive;
  ZipOpen(setupFolder + file.Archive, archive);
  if (archive.Status != ZipStatus::Ok) {
    view_.ShowError(setupFolder + file.Archive + std::string(kArchiveNotFound));
    failed_ = true;
    return;
  }

  view_.SetStatus(copying_ + file.Target);
  const std::string target = destination + file.Target;
  StagedFiles::Stage stage = staged.Begin(file.Target, MemberMode(archive.Central));
  if (stage.Error) {
    view_.ShowError(cannotWrite_ + target + ": " + std::strerror(stage.Error.value()));
    failed_ = true;
    ZipClose(archive);
    return;
  }
  view_.AddWrittenFile(target);

  InstallWritingHook hook(stage.File.Get(), services_.Write, [this](std::size_t count) {
    copied_ += static_cast<std::int64_t>(count);
    view_.SetProgress(copied_);
    view_.ProcessEvents();
  });
  const ZipExtractResult extracted = ZipExtract(archive, hook);
  const std::error_code finished = staged.Finish(stage.File);
  const bool intact = hook.BytesWritten() == archive.Central.UncompressedSize && hook.Crc32() == archive.Central.Crc32;

  if (hook.WriteFailed()) {
    view_.ShowError(cannotWrite_ + target + ": " + std::strerror(hook.WriteError()));
    failed_ = true;
  } else if (extracted != ZipExtractResult::Ok || !intact) {
    view_.ShowError(std::string(kPackageFileError));
    failed_ = true;
  } else if (finished) {
    view_.ShowError(cannotWrite_ + target + ": " + std::strerror(finished.value()));
    failed_ = true;
  }
  if (copied_ > kInformationPageAfter) view_.ShowInformationPage();
  view_.ProcessEvents();
  ZipClose(archive);
}

// As with the menu macros of old, what the menu files do is not checked: a
// desktop without menus still gets a working installation.
// The scanner's entry also opens files and folders ("Open with"), and the
// file managers get their "scan this" entries; like the menus, they are
// written only once the installation has succeeded.
void Installation::AddMenuEntries(const std::string& destination, const PackageScript& script) {
  MenuGroup group(services_.Menus, script.Group);
  (void)group.Create();
  const std::string icon = destination + std::string(kMenuIcon);
  for (const PackageItem& item : script.Items) {
    std::optional<OpensFiles> opens;
    if (item.FileName == kInstalledProgram) opens = OpensFiles{std::string(kScanActionTitle), std::string(kScannedMimeTypes)};
    (void)group.AddItem({item.Title, destination + item.FileName, destination, icon}, opens);
  }
  (void)WriteFileManagerEntries(services_.FileManagers, destination + std::string(kInstalledProgram), icon);
}

// The short (8.3) form of a path is the path itself here.
void Installation::Register(const std::string& destination, bool registerDriver) {
  const Registry registry(services_.RegistryFile);
  if (registry.CreateKey(kShellKey) || registry.SetString(kShellKey, "SHELL", destination + "KVSHELL.DLL") ||
      registry.SetString(kShellKey, "PATH", destination)) {
    failed_ = true;
    return;
  }
  // A driver key that cannot be written leaves the installation without it.
  if (registerDriver && !registry.CreateKey(kDriverKey))
    (void)registry.SetString(kDriverKey, "StaticVxD", destination + "KARVELON.VXD");
}

std::optional<std::string> RecordedInstallation(const std::string& registryFile) {
  std::optional<std::string> path = Registry(registryFile).ReadString(kShellKey, "PATH");
  if (!path || path->empty() || path->front() != '/') return std::nullopt;
  while (path->size() > 1 && path->back() == '/') path->pop_back();
  return path;
}

void Installation::StartScanner(const std::string& destination) {
  const std::string program = destination + std::string(kInstalledProgram);
  if (!services_.Start) return;
  const DetachedStart started = services_.Start({program}, destination);
  if (!started.Started) view_.ShowError("Cannot start " + program + ": " + std::strerror(started.Error));
}

}  // namespace kv
