/*
 * Parses the import command line into an ImportRequest, runs ImportClamavDatabases while the stop
 * signals are caught, and turns the outcome into an exit status. Command-line errors return 2
 * before anything is read. Success prints the counts and a summary; an interruption returns 130
 * and any other exception returns 1. The signal handler and the import share one atomic flag,
 * which reaches the import through request.stop.
 */
#include "tools/kvsig/clamav/import_command.h"

#include <signal.h>

#include <atomic>
#include <ctime>

#include "tools/kvsig/clamav/clamav_import.h"
#include "tools/kvsig/clamav/import_error.h"

namespace kv::clamav {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;

std::atomic<bool> stopRequested = false;
// The flag must be lock-free so that the store in the signal handler is async-signal-safe.
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) { stopRequested.store(true); }

// The first SIGINT or SIGTERM asks the import to stop; the handler goes after
// it, so a second one ends kvsig at once.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND puts the default action back after the first signal, so a second one ends the
    // process; SA_RESTART makes system calls interrupted by the handler resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
  }
  // Because signals is a local in RunImportCommand, the old handlers come back on every return,
  // including through the catch blocks.
  ~StopSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction oldInt_ {}, oldTerm_ {};
};

}  // namespace

// The leading spaces align this line under other usage text; usage() prints it from its seventh
// character on, after "usage:".
const char kImportUsage[] = "       kvsig import [--from PATH]... -o FOLDER\n";

const char kImportHelp[] =
    "kvsig import reads the ClamAV databases that freshclam keeps (default --from /var/lib/clamav;\n"
    "PATH a database file, a .cvd/.cld container, or a folder whose files are read in name order)\n"
    "and writes FOLDER/imported.kvi, all or nothing. It imports whole-file hashes (.hdb .hsb),\n"
    "PE section hashes (.mdb .msb), allow-list hashes (.fp .sfp), ignored names (.ign2) and the\n"
    ".ndb body signatures the scanner can apply; everything else is counted and skipped.\n"
    "A container's header MD5 (.cvd) and its .info sizes and SHA-256 hashes are checked; the\n"
    "RSA digital signatures are NOT checked: the files are root's, placed by freshclam after its\n"
    "own check of them.\n";

int RunImportCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  auto usage = [&err](const std::string& problem) {
    err << "kvsig: " << problem << "\nusage:" << (kImportUsage + 6);
    return kUsage;
  };
  ImportRequest request;
  // Index 0 is "import". Each option takes the following argument, which must be non-empty. --from
  // may repeat, and -o is accepted once. Example: "import --from a --from b -o out" gives sources
  // a and b.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--from" || argument == "-o") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) return usage(argument + " needs a path");
      const std::string& value = arguments[++i];
      if (argument == "--from") {
        request.sources.push_back(value);
      } else {
        if (!request.outputFolder.empty()) return usage("-o given twice");
        request.outputFolder = value;
      }
    } else {
      return usage("unknown argument '" + argument + "' for import");
    }
  }
  if (request.outputFolder.empty()) return usage("no output folder (-o FOLDER)");
  // The default folder is used only when no --from was given.
  if (request.sources.empty()) request.sources.push_back(kDefaultClamavFolder);
  request.importTime = static_cast<std::int64_t>(std::time(nullptr));

  // The flag is cleared before the handlers go in, so a stop left over from an earlier run in this
  // process does not end this one.
  stopRequested.store(false);
  StopSignals signals;
  request.stop = &stopRequested;
  try {
    const ImportCounts counts = ImportClamavDatabases(request);
    counts.Print(out);
    out << "wrote " << request.outputFolder << "/imported.kvi: " << counts.SignaturesKept() << " signatures\n";
    return kDone;
  } catch (const ImportInterrupted&) {
    err << "kvsig: import interrupted; nothing written\n";
    return kInterrupted;
  } catch (const std::exception& error) {
    err << "kvsig: " << error.what() << "; nothing written\n";
    return kFailed;
  }
}

}  // namespace kv::clamav
