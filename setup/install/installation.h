#pragma once
// The installation started by the installer's Install button: records the
// language, checks the free space, unpacks the first member of every archive
// the package script lists into the destination folder (asking for the next
// diskette where the script says so), registers the shell extension and,
// when asked, the resident driver, adds the menu group and its entries, and
// starts the installed scanner.
//
// An existing installation in the destination is never broken: every file is
// written to a temporary file first, and the files are put in place together
// only after all of them were written (see staged_files.h); the old files
// come back should the registration that follows fail. The menu entries are
// written last, when nothing can fail any more, so a failed or stopped
// installation never leaves entries behind or changes an earlier
// installation's. A failure or an abort removes the temporary files, leaves
// the destination exactly as it was, and lets Install be pressed again. A package script that is cut
// short or names a file outside the destination is refused before anything
// is written. A short write (a full disk) or a member whose bytes do not
// match its CRC-32 and size is an error, never a success.
//
// One thread: the window's events are handled after every decoded window and
// after every file, so Button2 can ask to stop (RequestAbort); the file being
// copied is finished first.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup/install/installer_services.h"
#include "setup/install/installer_view.h"
#include "setup/script/package_script.h"

namespace kv {

class StagedFiles;

// The fixed texts of the installation (the rest of the status line and the
// boxes' texts are not translated).
inline constexpr std::string_view kCompletedStatus = "Installazione completata";
inline constexpr std::string_view kErrorsStatus = "Si sono verificati errori!";
inline constexpr std::string_view kPackageNotFound = "Package file not found";
inline constexpr std::string_view kPackageFileError = "Package file error";
inline constexpr std::string_view kPackageDamaged = "Package file damaged: ";
inline constexpr std::string_view kArchiveNotFound = " not found";

// Where the registration goes, under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kShellKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelli\\Karvelon\\SHELL";
inline constexpr std::string_view kDriverKey = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\VxD\\KARVELON";

// The program started at the end, in the destination folder.
inline constexpr std::string_view kInstalledProgram = "karvelon";
// The picture beside every menu entry, in the destination folder.
inline constexpr std::string_view kMenuIcon = "karvelon.png";

// Beyond this many bytes copied the window shows its information page.
inline constexpr std::int64_t kInformationPageAfter = 971333;

struct InstallRequest {
  std::string SetupFolder;  // ends with "/": the catalogue, PACKAGE and the archives
  std::string Destination;  // the text of Edit1
  std::uint16_t Language = 1;
  bool RegisterDriver = true;  // the VxD check box
};

enum class InstallOutcome {
  Refused,    // stopped before the installation began; Install can be pressed again
  Failed,     // something failed or the user stopped it; the destination is as before,
              // and Install can be pressed again
  Installed,  // every file is in place and the scanner was started
};

// The folder of the installation that `registryFile` records (without its
// trailing "/"), which a second run proposes; nullopt when none is recorded
// or the recorded one is no absolute path.
std::optional<std::string> RecordedInstallation(const std::string& registryFile);

class Installation {
 public:
  Installation(InstallerView& view, InstallerServices services)
      : view_(view), services_(std::move(services)) {}

  const InstallerServices& Services() const { return services_; }

  bool Installing() const { return installing_; }
  void RequestAbort() { abort_ = true; }

  // The free-space check: the free bytes for `destination`, shown on the
  // window and returned.
  std::uint64_t FreeSpaceCheck(const std::string& destination);

  // The whole installation (the Install button).
  InstallOutcome Run(const InstallRequest& request);

 private:
  void InstallFile(const std::string& setupFolder, const std::string& destination, const PackageFileEntry& file,
                   StagedFiles& staged);
  void AddMenuEntries(const std::string& destination, const PackageScript& script);
  void Register(const std::string& destination, bool registerDriver);
  void StartScanner(const std::string& destination);

  InstallerView& view_;
  InstallerServices services_;
  bool installing_ = false;
  bool abort_ = false;
  bool failed_ = false;
  std::int64_t copied_ = 0;
  // Texts of the run's language.
  std::string copying_;
  std::string cannotWrite_;
};

}  // namespace kv
