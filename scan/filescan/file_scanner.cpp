#include "scan/filescan/file_scanner.h"

#include <sys/stat.h>

#include <utility>

#include "formats/archive/container_magic.h"
#include "formats/zip/zip_writing_hook.h"
#include "scan/filescan/display_names.h"
#include "scan/filescan/file_scanner_parts.h"
#include "scan/filescan/temporary_file.h"
#include "scan/filescan/zip_scanning_hook.h"
#include "scan/macro/document_check.h"

namespace kv {

using namespace file_scanner_parts;

namespace {

// "P" and "K" at offsets 30 and 31 of a program: the file holds a ZIP archive
// (a self-extracting program), scanned again as one.
constexpr std::uint16_t kArchiveMarkPK = 'P' | ('K' << 8);

// Gives the top-level file its budget for the length of its scan; nested calls
// (and the rescan of a program as an archive) share the one already there.
class TopLevelBudget {
 public:
  TopLevelBudget(ZipOutputBudget*& active, const ArchiveLimits& limits, std::uint64_t& decodedBytes,
                 bool& budgetSaid)
      : active_(active),
        budget_(limits.FileBudget, limits.ReadBudget, limits.VisitBudget),
        total_(limits.FileBudget),
        decodedBytes_(decodedBytes) {
    if (active_ == nullptr) {
      active_ = &budget_;
      owner_ = true;
      budgetSaid = false;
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

}  // namespace

FileScanner::FileScanner(ScanContext& context, ArchiveLimits limits) : context_(context), limits_(limits) {}

bool FileScanner::ClassifyExtension(const std::string& name) {
  if (!context_.options.FilterActive) return true;
  const auto kind = KindByExtension(name, context_.options.ExtensionPatterns, context_.options.CheckArchives);
  kind_ = kind.value_or(FileKind::Plain);
  return kind.has_value() || context_.options.AllFiles;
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

bool FileScanner::ScanSource(const Source& source, const std::string& displayName, bool scannedAsPlain) {
  const TopLevelBudget budget(budget_, limits_, decodedBytes_, budgetSaid_);
  context_.callbacks.Status(displayName);
  switch (kind_) {
    case FileKind::Document: {
      OpenedFile document = source.Open();
      if (!document.Ok()) {
        SayCannotOpen(displayName, document.Error);
        return false;
      }
      const ImportedVerdict imported = CheckWholeFile(document.File.Get(), document.Size, displayName);
      if (imported.allowed) return false;
      // A macro virus the engine found keeps its name.
      const bool found = CheckDocument(context_, std::move(document), displayName);
      if (found || imported.name.empty()) return found;
      Report(displayName, imported.name, kInfectedFileFlags);
      ++context_.counters.InfectedFound;
      return true;
    }
    case FileKind::Archive:
      return ScanArchive(source, displayName, scannedAsPlain);
    case FileKind::Plain:
      break;
  }
  return ScanPlainFile(source, displayName);
}

// The head (followed to the entry point), the entry point list, the tail.
bool FileScanner::ScanPlainFile(const Source& source, const std::string& displayName, bool mayHoldArchive) {
  OpenedFile opened = source.Open();
  if (!opened.Ok()) {
    SayCannotOpen(displayName, opened.Error);
    return false;
  }
  // The imported set reads the same file through positioned reads, once the
  // engine has had its windows.
  const int fd = opened.File.Get();
  const std::uint64_t size = opened.Size;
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
  const ImportedVerdict imported = CheckWholeFile(fd, size, displayName);
  const bool found = ReportPlainFinding(displayName, imported, kInfectedFileFlags);
  // With "scan all files" a file is an archive by its first bytes too,
  // whatever its name says.
  const bool holdsArchive =
      window.ArchiveMark == kArchiveMarkPK ||
      (mayHoldArchive && context_.options.AllFiles && context_.options.CheckArchives &&
       ReadContainerMagic(fd).Magic != ContainerMagic::None);
  file.Close();
  window.File = nullptr;

  // A file the allow-list names is trusted whole, the archive it holds too.
  if (imported.allowed) return false;
  if (holdsArchive && mayHoldArchive) {
    kind_ = FileKind::Archive;
    ScanSource(source, displayName, true);
  }
  return found;
}

bool FileScanner::ScanArchive(const Source& source, const std::string& displayName, bool scannedAsPlain) {
  ContainerSniff sniff;
  {
    const OpenedFile opened = source.Open();
    if (!opened.Ok()) {
      SayCannotOpen(displayName, opened.Error);
      return false;
    }
    sniff = ReadContainerMagic(opened.File.Get());
  }
  if (sniff.Magic == ContainerMagic::Unopened) {
    SayNotScanned(context_, displayName, NotScannedReason::CannotDecode, std::string(sniff.Format));
    return ScanAsNoArchive(source, displayName, scannedAsPlain);
  }
  // A file that starts like another container is one, even when it also
  // holds a ZIP end record at its end (an ISO image with a ZIP as its last
  // file); anything else may be a ZIP archive behind a program.
  if (sniff.Magic != ContainerMagic::Other) {
    if (const std::optional<bool> found = ScanZipArchive(source, displayName, scannedAsPlain)) return *found;
  }
  if (const std::optional<bool> found = ScanContainer(source, displayName, scannedAsPlain)) return *found;
  return ScanAsNoArchive(source, displayName, scannedAsPlain);
}

bool FileScanner::ScanAsNoArchive(const Source& source, const std::string& displayName, bool scannedAsPlain) {
  // Named like an archive but none (or too broken to be walked): its bytes
  // are scanned all the same, so a renamed program is no hiding place. A
  // program whose first bytes brought it here was scanned as one already.
  if (scannedAsPlain) return false;
  kind_ = FileKind::Plain;
  return ScanPlainFile(source, displayName, false);
}

bool FileScanner::ImportedDecidesArchive(int fd, std::uint64_t size, const std::string& displayName, bool& found) {
  // The archive as a whole file first: a hash that names it (a dropper
  // known by its hash) decides without a walk, and so does the allow-list.
  const ImportedVerdict imported = CheckWholeFile(fd, size, displayName);
  found = false;
  if (imported.allowed) return true;
  if (imported.name.empty()) return false;
  Report(displayName, imported.name, kInfectedFileFlags);
  ++context_.counters.InfectedFound;
  found = true;
  return true;
}

bool FileScanner::ScanMemberBytes(MemberBytes& bytes, bool sizeKnown, const std::string& memberName,
                                  const std::string& displayName, bool& archiveReported) {
  // The matcher's tail window is the one where a member reaches its declared
  // size; a member that declares none is copied out and scanned as a file.
  if (kind_ == FileKind::Plain && sizeKnown) return DecodeIntoMatcher(bytes, memberName, displayName, archiveReported);
  ExtractAndScan(bytes, memberName, displayName, archiveReported);
  // What the nested scan found is the nested file's, not this archive's.
  return false;
}

void FileScanner::ExtractAndScan(MemberBytes& bytes, const std::string& memberName, const std::string& displayName,
                                 bool& archiveReported) {
  const std::string nestedName = NestedDisplayName(displayName, memberName);
  // Checked before the copy is made, so a member that will not be opened costs
  // nothing.
  if (kind_ == FileKind::Archive && openArchives_ > limits_.MaxNesting) {
    SayNotScanned(context_, nestedName, NotScannedReason::NestedTooDeep, std::to_string(limits_.MaxNesting));
    return;
  }
  // A member that cannot be copied out is not scanned, and that is said: a
  // full temporary folder must not pass for a clean archive.
  TemporaryFile copy(context_.tempFolder);
  if (!copy.IsOpen()) {
    SayNotScanned(context_, nestedName, NotScannedReason::CopyNotWritten, copy.Error().message());
    return;
  }
  context_.callbacks.Status("Extracting " + memberName);
  ZipWritingHook writer(copy.Fd());
  StoppableHook hook(writer, context_.options.StopRequested);
  const MemberDecoded decoded = bytes.Decode(hook);
  const std::error_code closeError = copy.Close();
  if (const std::error_code error = writer.Error() ? writer.Error() : closeError) {
    SayNotScanned(context_, nestedName, NotScannedReason::CopyNotWritten, error.message());
    return;
  }
  // A copy cut short by a limit or by damaged data is scanned for what it
  // holds, as a member decoded into the matcher keeps its hits; one a stop
  // cut short, or an empty one, is not.
  const bool worthScanning = decoded.Outcome != MemberOutcome::Stopped && hook.Decoded() && !budget_->Spent();
  if (worthScanning && ScanFile(copy.Path(), nestedName) && !archiveReported) {
    Report(topLevelPath_, "", kInfectedArchiveFlags);
    archiveReported = true;
  }
  SayCutShort(decoded, nestedName);
}

bool FileScanner::DecodeIntoMatcher(MemberBytes& bytes, const std::string& memberName, const std::string& displayName,
                                    bool& archiveReported) {
  context_.callbacks.Status("Inflating " + memberName);
  ScanEngine& engine = context_.engine;
  engine.hits.Clear();
  std::optional<ImportedStreamCheck> importedCheck;
  if (context_.imported) importedCheck.emplace(*context_.imported, bytes.DeclaredSize, ImportedBuffers());
  ZipScanningHook matcher(engine, importedCheck ? &*importedCheck : nullptr);
  StoppableHook hook(matcher, context_.options.StopRequested);
  const MemberDecoded decoded = bytes.Decode(hook);
  // A member whose data could not be decoded at all was not scanned.
  const bool undecodable = decoded.Outcome == MemberOutcome::Encrypted ||
                           decoded.Outcome == MemberOutcome::UnsupportedMethod ||
                           decoded.Outcome == MemberOutcome::CannotDecode;
  if (!undecodable || hook.Decoded()) ++context_.counters.FilesScanned;
  // A member the user's stop cut short is not judged on the part decoded.
  ImportedVerdict imported;
  if (importedCheck && decoded.Outcome != MemberOutcome::Stopped && !undecodable) imported = importedCheck->End();
  // A hit made before the member was cut short is a hit all the same.
  const bool worthReporting = !imported.allowed && (engine.hits.HitCount() > 0 || !imported.name.empty());
  if (worthReporting && !archiveReported) {
    Report(displayName, "", kInfectedArchiveFlags);
    archiveReported = true;
  }
  const bool found = ReportPlainFinding(memberName, imported, kInfectedMemberFlags);
  SayCutShort(decoded, NestedDisplayName(displayName, memberName));
  return found;
}

void FileScanner::SayCutShort(const MemberDecoded& decoded, const std::string& nestedName) {
  switch (decoded.Outcome) {
    case MemberOutcome::Ok:
    case MemberOutcome::Stopped:  // the user's stop, or a copy whose failure was said
      return;
    case MemberOutcome::Limit:
      if (budget_->Spent()) {
        SayBudgetSpent(nestedName);
      } else {
        SayNotScanned(context_, nestedName, NotScannedReason::MemberLimit, SizeText(limits_.MemberLimit));
      }
      return;
    case MemberOutcome::Damaged:
      SayNotScanned(context_, nestedName, NotScannedReason::DamagedData, decoded.Particulars);
      return;
    case MemberOutcome::NoMemory:
      SayNotScanned(context_, nestedName, NotScannedReason::NoMemory);
      return;
    case MemberOutcome::Encrypted:
      SayNotScanned(context_, nestedName, NotScannedReason::Encrypted);
      return;
    case MemberOutcome::UnsupportedMethod:
      SayNotScanned(context_, nestedName, NotScannedReason::UnsupportedMethod, decoded.Particulars);
      return;
    case MemberOutcome::CannotDecode:
      SayNotScanned(context_, nestedName, NotScannedReason::CannotDecode, decoded.Particulars);
      return;
  }
}

void FileScanner::SayBudgetSpent(const std::string& where) {
  if (budgetSaid_) return;
  budgetSaid_ = true;
  SayNotScanned(context_, where, NotScannedReason::FileBudget);
}

void FileScanner::SayCannotOpen(const std::string& displayName, std::error_code error) {
  if (error == std::errc::invalid_argument) {
    SayNotScanned(context_, displayName, NotScannedReason::NotARegularFile);
  } else {
    SayNotScanned(context_, displayName, NotScannedReason::CannotOpen, error.message());
  }
}

bool FileScanner::ReportPlainFinding(const std::string& text, const ImportedVerdict& imported, std::uint32_t flags) {
  ScanEngine& engine = context_.engine;
  if (imported.allowed) return false;
  if (engine.hits.HitCount() > 0) {
    engine.database.DecodeVirusName(engine.hits);
    Report(text, engine.database.CurrentVirusName(), flags);
  } else if (!imported.name.empty()) {
    Report(text, imported.name, flags);
  } else {
    return false;
  }
  ++context_.counters.InfectedFound;
  return true;
}

ImportedVerdict FileScanner::CheckWholeFile(int fd, std::uint64_t size, const std::string& displayName) {
  if (!context_.imported) return {};
  // A file of gigabytes takes seconds to hash: the window's events run and a
  // stop is heard between its chunks, as between an archive's windows.
  const KeepChecking keepChecking = [this] {
    context_.callbacks.PumpEvents();
    return !context_.options.StopRequested;
  };
  ImportedVerdict verdict = CheckImportedFile(*context_.imported, fd, size, ImportedBuffers(), keepChecking);
  if (verdict.readError) {
    SayNotScanned(context_, displayName, NotScannedReason::CannotOpen, verdict.readError.message());
  }
  return verdict;
}

ImportedScratch& FileScanner::ImportedBuffers() {
  if (!importedScratch_) importedScratch_ = std::make_unique<ImportedScratch>();
  return *importedScratch_;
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
