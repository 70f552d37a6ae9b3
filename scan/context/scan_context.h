#pragma once
// Everything one scan shares: the engine (database, match window, hits), the
// switches and counters, the report that findings go to, the folders, and the
// few things the scan asks of whoever shows it (a caption for what is being
// scanned, a pump that lets a window handle its events). The engine knows no
// window: a command-line scan leaves the callbacks empty.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/message_catalogue.h"
#include "engine/scan_engine.h"
#include "scan/context/not_scanned.h"
#include "scan/context/scan_options.h"
#include "report/log_file.h"
#include "report/report_list.h"

namespace kv {

class ImportedSet;

// The engine's buffer: its first 4000 bytes are the matcher's file window.
inline constexpr std::uint32_t kEngineBufferSize = 4096;
inline constexpr std::uint32_t kFileWindowSize = 4000;

struct ScanCallbacks {
  std::function<void(const std::string&)> SetStatus;  // what is being scanned now
  std::function<void()> Pump;                         // one round of pending events
  // True when the scan of an entry starts, false when it has ended: exactly
  // when options.ScanRunning changes.
  std::function<void(bool scanning)> EntryScanning;
  // After every decoded window of an archive member: bytes out so far and the
  // member's size, for the window's progress bar.
  std::function<void(std::uint64_t bytesOut, std::uint32_t memberSize)> ArchiveProgress;
  // Something the scan would have looked at and did not, and why in English
  // (not_scanned.h): a folder the walk did not enter, a file that would not
  // open, an archive member that was not scanned or cut short. The report
  // gets a line of its own for it as well (SayNotScanned). Without a
  // listener the line goes to standard error: nothing is passed over unsaid.
  // Called on the scanning thread, which with several workers is not the
  // caller's.
  std::function<void(const std::string& path, const std::string& reason)> PassedOver;

  void Status(const std::string& text) const {
    if (SetStatus) SetStatus(text);
  }
  void PumpEvents() const {
    if (Pump) Pump();
  }
  void PassOver(const std::string& path, const std::string& reason) const {
    if (PassedOver) {
      PassedOver(path, reason);
    } else {
      std::fprintf(stderr, "%s\n", OneLine(path + ": " + reason).c_str());
    }
  }
};

struct ScanContext {
  ScanEngine engine;
  ScanOptions options;
  ScanCounters counters;
  ReportList* report = nullptr;      // not owned; the window's or kvscan's report
  std::string programFolder;         // ends with "/"
  std::string tempFolder;            // ends with "/"
  // The folder of the resource being scanned, ending with "/": the folder
  // entry, or the folder of a file entry. Set by the scan driver.
  std::string resource;
  // Where the file of its own being scanned was found, for the report lines
  // that name it (ReportEntry::Origin); empty while a copy of an archive
  // member is scanned, and outside a scanned resource.
  std::optional<ScannedFileOrigin> scannedFile;
  ScanCallbacks callbacks;
  // The catalogue's texts for the report lines of what was not scanned; when
  // empty (tests, tools) those lines give the English reason. Read on the
  // scanning threads: it must be safe to call from several at once.
  MessageLookup message;
  // The imported signatures, matched after the engine's own; null without
  // an imported set. Taken by the scan driver at each resource entry and
  // shared, read-only, with its scanning threads.
  std::shared_ptr<const ImportedSet> imported;
  // Held for one resource entry by the scan driver.
  std::array<std::uint8_t, kEngineBufferSize> engineBuffer{};
};

// Adds a finding about the file being scanned to the context's report,
// carrying where the file was found when the line names a file of its own.
inline void ReportFinding(ScanContext& context, const std::string& text, const std::string& detail,
                          std::uint32_t flags) {
  if (context.report == nullptr) return;
  ReportEntry& entry = context.report->AddReportEntry(text, detail, flags);
  // A member line names what is inside the file, not the file.
  if ((flags & ReportFlags::rfInfectedMember) == 0) entry.Origin = context.scannedFile;
}
// Says that `path` was not scanned, or not to its end: a report line
// (rfNotScanned, the reason in the user's language as its detail) and the
// English reason through the callbacks. `particulars` (a system error, a
// number) follow the reason.
void SayNotScanned(ScanContext& context, const std::string& path, NotScannedReason reason,
                   const std::string& particulars = {});

}  // namespace kv
