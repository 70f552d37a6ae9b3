#include "scan/filescan/file_scanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "scan/filescan/display_names.h"
#include "scan/filescan/temporary_file.h"
#include "scan/filescan/zip_scanning_hook.h"
#include "scan/macro/document_check.h"
#include "formats/zip/zip_writing_hook.h"

namespace kv {

namespace {

constexpr std::uint32_t kInfectedFileFlags = ReportFlags::rfInfectedFile | ReportFlags::EngineColumn;
constexpr std::uint32_t kInfectedArchiveFlags = ReportFlags::rfInfectedArchive | ReportFlags::EngineColumn;
constexpr std::uint32_t kInfectedMemberFlags = ReportFlags::rfInfectedMember | ReportFlags::EngineColumn;

// "P" and "K" at offsets 30 and 31 of a program: the file holds a ZIP archive
// (a self-extracting program), scanned again as one.
constexpr std::uint16_t kArchiveMarkPK = 'P' | ('K' << 8);

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

std::uint32_t ClampedSize(std::uint64_t size) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

// Gives the top-level file its budget for the length of its scan; nested calls
// (and the rescan of a program as an archive) share the one already there.
class TopLevelBudget {
 public:
  TopLevelBudget(ZipOutputBudget*& active, std::uint64_t total, std::uint64_t& decodedBytes)
      : active_(active), budget_(total), total_(total), decodedBytes_(decodedBytes) {
    if (active_ == nullptr) {
      active_ = &budget_;
      owner_ = true;
    }
  }
  ~TopLevelBudget() {
    if (!owner_) return;
    decodedBytes_ = total_ - budget_.Remaining();
    active_ = nullptr;
  }
  TopLevelBudget(const TopLevelBudget&) = delete;
  TopLevelBudget& operator=(const TopLevelBudget&) = delete;

 private:
  ZipOutputBudget*& active_;
  ZipOutputBudget budget_;
  std::uint64_t total_;
  std::uint64_t& decodedBytes_;
  bool owner_ = false;
};

// Counts an archive as being walked while it is open.
class OpenArchive {
 public:
  explicit OpenArchive(std::uint32_t& count) : count_(count) { ++count_; }
  ~OpenArchive() { --count_; }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

 private:
  std::uint32_t& count_;
};

// Cuts the member short once a stop is asked for, so that a stop does not wait
// for a member of hundreds of megabytes to be decoded to its end; the member is
// then passed over like any other that was cut.
class StoppableHook : public ZipWindowHook {
 public:
  StoppableHook(ZipWindowHook& hook, const bool& stopRequested) : hook_(hook), stopRequested_(stopRequested) {}
  bool FlushWindow(const ZipWindow& window) override { return !stopRequested_ && hook_.FlushWindow(window); }
  bool EndMember() override { return hook_.EndMember(); }

 private:
  ZipWindowHook& hook_;
  const bool& stopRequested_;
};

}  // namespace

FileScanner::FileScanner(ScanContext& context, ArchiveLimits limits) : context_(context), limits_(limits) {}

bool FileScanner::ClassifyExtension(const std::string& name) {
  if (!context_.options.FilterActive) return true;
  const auto kind = KindByExtension(name, context_.options.ExtensionPatterns, context_.options.CheckArchives);
  kind_ = kind.value_or(FileKind::Plain);
  return kind.has_value();
}

OpenedFile FileScanner::Source::Open() const { return Fd >= 0 ? ReopenForReading(Fd) : OpenForReading(Path); }

bool FileScanner::ScanFile(const std::string& path, const std::optional<std::string>& displayName) {
  if (!displayName) {
    topLevelPath_ = path;
    NoteTopLevelFile(path, -1);
    return ScanSource({path}, path);
  }
  // A copy of a member is no file of the user's: what it holds is reported
  // under its nested name, with no way back to a file to act upon.
  std::optional<ScannedFileOrigin> outer = std::exchange(context_.scannedFile, std::nullopt);
  const bool found = ScanSource({path}, *displayName);
  context_.scannedFile = std::move(outer);
  return found;
}

bool FileScanner::ScanOpenedFile(const std::string& path, const OpenedFile& file) {
  topLevelPath_ = path;
  NoteTopLevelFile(path, file.File.Get());
  return ScanSource({path, file.File.Get()}, path);
}

bool FileScanner::ScanSource(const Source& source, const std::string& displayName) {
  const TopLevelBudget budget(budget_, limits_.FileBudget, decodedBytes_);
  context_.callbacks.Status(displayName);
  switch (kind_) {
    case FileKind::Document:
      return CheckDocument(context_, source.Open(), displayName);
    case FileKind::Archive:
      return ScanArchive(source, displayName);
    case FileKind::Plain:
      break;
  }
  return ScanPlainFile(source, displayName);
}

// The head (followed to the entry point), the entry point list, the tail.
bool FileScanner::ScanPlainFile(const Source& source, const std::string& displayName) {
  OpenedFile opened = source.Open();
  if (!opened.Ok()) return false;
  FileHandle file(std::move(opened.File), opened.Size);
  ScanEngine& engine = context_.engine;
  MatchWindow& window = engine.window;
  SetMatchWindow(window, kFileWindowSize, context_.engineBuffer.data());
  ++context_.counters.FilesScanned;
  window.ScanEnd = ClampedSize(file.Size().value_or(0));
  file.SeekTo(0);

  ReadFileHead(window, file);
  MatchSignatures(engine.database, window, engine.hits);
  if (engine.hits.HitCount() == 0) MatchEntryList(engine.database, window, engine.hits);
  if (engine.hits.HitCount() == 0 && !window.EndReached) {
    ReadFileTail(window);
    MatchSignatures(engine.database, window, engine.hits);
  }
  bool found = false;
  if (engine.hits.HitCount() > 0) {
    engine.database.DecodeVirusName(engine.hits);
    Report(displayName, engine.database.CurrentVirusName(), kInfectedFileFlags);
    ++context_.counters.InfectedFound;
    found = true;
  }
  const bool holdsArchive = window.ArchiveMark == kArchiveMarkPK;
  file.Close();
  window.File = nullptr;

  if (holdsArchive) {
    kind_ = FileKind::Archive;
    ScanSource(source, displayName);
  }
  return found;
}

bool FileScanner::ScanArchive(const Source& source, const std::string& displayName) {
  ZipEntry entry;
  entry.MemberLimit = limits_.MemberLimit;
  entry.Budget = budget_;
  entry.Pump = [this] { context_.callbacks.PumpEvents(); };
  entry.Progress = context_.callbacks.ArchiveProgress;
  ZipOpen(source.Open(), entry);
  if (entry.Status != ZipStatus::Ok) return false;
  ++context_.counters.ArchivesOpened;
  const OpenArchive open(openArchives_);
  SetMatchWindow(context_.engine.window, kZipWindowSize, nullptr);

  bool archiveReported = false;
  bool found = false;
  while (entry.Status == ZipStatus::Ok && !context_.options.StopRequested) {
    if (ScanMember(entry, displayName, archiveReported)) found = true;
    ZipNext(entry);
  }
  SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());
  ZipClose(entry);
  return found;
}

bool FileScanner::ScanMember(ZipEntry& entry, const std::string& displayName, bool& archiveReported) {
  const std::uint16_t method = entry.Local.Method;
  if (method != kMethodStored && method != kMethodDeflated) return false;
  const std::string memberName = MemberName(entry.Name);
  if (!ClassifyExtension(memberName)) return false;
  if (kind_ == FileKind::Plain) return DecodeIntoMatcher(entry, memberName, displayName, archiveReported);
  ExtractAndScan(entry, memberName, displayName, archiveReported);
  // What the nested scan found is the nested archive's, not this archive's.
  return false;
}

void FileScanner::ExtractAndScan(ZipEntry& entry, const std::string& memberName, const std::string& displayName,
                                 bool& archiveReported) {
  // Checked before the copy is made, so a member that will not be opened costs
  // nothing.
  if (kind_ == FileKind::Archive && openArchives_ > limits_.MaxNesting) return;
  const std::string nestedName = NestedDisplayName(displayName, memberName);
  // A member that cannot be copied out is not scanned, and that is said: a
  // full temporary folder must not pass for a clean archive.
  TemporaryFile copy(context_.tempFolder);
  if (!copy.IsOpen()) {
    PassOverMember(nestedName, copy.Error());
    return;
  }
  context_.callbacks.Status("Extracting " + memberName);
  ZipWritingHook writer(copy.Fd());
  StoppableHook hook(writer, context_.options.StopRequested);
  const bool decoded = ZipExtract(entry, hook) == ZipExtractResult::Ok;
  const std::error_code closeError = copy.Close();
  if (const std::error_code error = writer.Error() ? writer.Error() : closeError) {
    PassOverMember(nestedName, error);
    return;
  }
  // A damaged member, or one cut short by a stop, is passed over as it is
  // when it is decoded straight into the matcher.
  if (!decoded) return;
  if (ScanFile(copy.Path(), nestedName) && !archiveReported) {
    Report(topLevelPath_, "", kInfectedArchiveFlags);
    archiveReported = true;
  }
}

bool FileScanner::DecodeIntoMatcher(ZipEntry& entry, const std::string& memberName, const std::string& displayName,
                                    bool& archiveReported) {
  context_.callbacks.Status("Inflating " + memberName);
  ++context_.counters.FilesScanned;
  ScanEngine& engine = context_.engine;
  engine.hits.Clear();
  ZipScanningHook matcher(engine);
  StoppableHook hook(matcher, context_.options.StopRequested);
  // A member cut short is passed over, even if a window already decoded matched.
  if (ZipExtract(entry, hook) != ZipExtractResult::Ok || engine.hits.HitCount() == 0) return false;
  engine.database.DecodeVirusName(engine.hits);
  if (!archiveReported) {
    Report(displayName, "", kInfectedArchiveFlags);
    archiveReported = true;
  }
  Report(memberName, engine.database.CurrentVirusName(), kInfectedMemberFlags);
  ++context_.counters.InfectedFound;
  return true;
}

void FileScanner::PassOverMember(const std::string& nestedName, std::error_code error) {
  context_.callbacks.PassOver(nestedName,
                              "not scanned: its temporary copy could not be written (" + error.message() + ")");
}

void FileScanner::Report(const std::string& text, const std::string& detail, std::uint32_t flags) {
  ReportFinding(context_, text, detail, flags);
}

void FileScanner::NoteTopLevelFile(const std::string& path, int fd) {
  context_.scannedFile.reset();
  struct stat info {};
  const std::string& resource = context_.resource;
  if (resource.empty() || !path.starts_with(resource) || path.size() == resource.size()) return;
  if ((fd >= 0 ? ::fstat(fd, &info) : ::stat(path.c_str(), &info)) != 0) return;
  context_.scannedFile = ScannedFileOrigin{resource, static_cast<std::uint64_t>(info.st_dev),
                                           static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace kv
