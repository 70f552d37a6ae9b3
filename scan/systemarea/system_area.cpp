#include "scan/systemarea/system_area.h"

#include <unistd.h>

#include <algorithm>
#include <span>

#include "catalogue/message_numbers.h"
#include "engine/signature_matcher.h"
#include "platform/files/file_calls.h"
#include "platform/process/process.h"

namespace kv {

namespace {

constexpr std::uint32_t kSystemAreaFlags = ReportFlags::rfInfectedSystemArea | ReportFlags::EngineColumn;

static_assert(2 * kSectorSize <= kEngineBufferSize, "both sectors must fit in the engine buffer");

// Matches the sector at `offset` in the engine buffer and reports it once,
// however many signatures hit.
void MatchSector(ScanContext& context, std::size_t offset, const char* text) {
  MatchWindow& window = context.engine.window;
  window.Buffer = context.engineBuffer.data() + offset;
  window.WindowClass = kClassSector;
  window.ScanEnd = kSectorSize;
  window.EntryOffset = 0;
  window.WindowOffset = 0;
  window.ProgramMode = false;
  std::copy_n(window.Buffer, kHeaderCopySize, window.HeaderCopy.begin());
  window.Count = kSectorSize;
  MatchSignatures(context.engine.database, window, context.engine.hits);
  window.Buffer = context.engineBuffer.data();

  if (context.engine.hits.HitCount() == 0) return;
  context.engine.database.DecodeVirusName(context.engine.hits);
  if (context.report) context.report->AddReportEntry(text, context.engine.database.CurrentVirusName(), kSystemAreaFlags);
  ++context.counters.InfectedFound;
}

// Starts the sector reader and reads its file into the engine buffer; returns
// the bytes read, 0 when nothing usable came of it.
std::size_t RunSectorReader(ScanContext& context, const std::string& driveRoot, const SystemAreaAccess& access) {
  const std::string reader =
      access.SectorReader.empty() ? context.programFolder + kSectorReaderName : access.SectorReader;
  const std::string output = context.programFolder + kSectorReaderOutput;
  // The file of an earlier check (perhaps of another drive) must not pass for
  // this drive's sectors when the reader ends without writing a new one.
  static_cast<void>(sys::Unlink(output));

  const ProcessResult run = RunProcess({reader, driveRoot}, context.programFolder, access.ReaderTimeout,
                                       [&context] { context.callbacks.PumpEvents(); });
  if (!run.Finished) return 0;
  const std::span<std::uint8_t> sectors(context.engineBuffer.data(), 2 * kSectorSize);
  std::fill(sectors.begin(), sectors.end(), 0);
  return ReadSectorFile(output, sectors);
}

}  // namespace

void CheckSystemArea(ScanContext& context, const std::string& driveRoot, const SystemAreaAccess& access,
                     const MessageLookup& message) {
  const std::optional<std::string> device = access.ResolveDevice ? access.ResolveDevice(driveRoot) : std::nullopt;
  if (!device) return;

  std::span<std::uint8_t, kSectorSize> bootSector(context.engineBuffer.data(), kSectorSize);
  std::fill(bootSector.begin(), bootSector.end(), 0);
  bool sectorRead = ReadFirstSector(*device, bootSector);

  context.callbacks.Status((message ? message(msg::kReportChecking) : std::string()) + " boot sector " + driveRoot);
  context.callbacks.PumpEvents();

  std::size_t readerBytes = 0;
  if (!sectorRead) {
    readerBytes = RunSectorReader(context, driveRoot, access);
    sectorRead = readerBytes > 0;
  }
  if (sectorRead) MatchSector(context, 0, "Boot Sector ");
  if (readerBytes == 2 * kSectorSize) MatchSector(context, kSectorSize, "Partition ");

  if (access.DrainWatches) access.DrainWatches();
}

}  // namespace kv
