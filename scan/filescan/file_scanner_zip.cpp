// The walk of a ZIP archive, by the ZIP reader of formats/zip.

#include "scan/filescan/display_names.h"
#include "scan/filescan/file_scanner.h"
#include "scan/filescan/file_scanner_parts.h"

namespace kv {

using namespace file_scanner_parts;

namespace {

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;

}  // namespace

struct FileScanner::ZipWalk {
  explicit ZipWalk(ZipEntry& entry) : Entry(entry) {}
  ZipEntry& Entry;
  bool ArchiveReported = false;
  // The same archive through libarchive, for members of other methods:
  // opened at the first such member, walked forward alongside.
  std::unique_ptr<ArchiveReader> OtherMethods;
  bool OtherMethodsTried = false;
};

std::optional<bool> FileScanner::ScanZipArchive(const Source& source, const std::string& displayName,
                                                bool scannedAsPlain) {
  OpenedFile opened = source.Open();
  if (!opened.Ok()) {
    SayCannotOpen(displayName, opened.Error);
    return false;
  }
  ZipEntry entry;
  entry.MemberLimit = limits_.MemberLimit;
  entry.Budget = budget_;
  entry.Pump = [this] { context_.callbacks.PumpEvents(); };
  entry.Progress = context_.callbacks.ArchiveProgress;
  ZipOpen(std::move(opened), entry);
  if (entry.Status != ZipStatus::Ok) return std::nullopt;
  // A program whose "PK" mark brought it here was checked as one already.
  bool decided = false;
  if (!scannedAsPlain && ImportedDecidesArchive(entry.Archive.Get(), entry.ArchiveSize, displayName, decided)) {
    return decided;
  }
  ++context_.counters.ArchivesOpened;
  const OpenArchive open(openArchives_);
  SetMatchWindow(context_.engine.window, kZipWindowSize, nullptr);

  ZipWalk walk(entry);
  bool found = false;
  std::uint64_t members = 0;
  while (entry.Status == ZipStatus::Ok && !context_.options.StopRequested) {
    if (members == limits_.MaxMembers) {
      SayNotScanned(context_, displayName, NotScannedReason::TooManyMembers, std::to_string(limits_.MaxMembers));
      break;
    }
    if (budget_->Spent() || !budget_->TakeVisit()) {
      SayBudgetSpent(NestedDisplayName(displayName, MemberName(entry.Name)));
      break;
    }
    ++members;
    if (ScanZipMember(walk, displayName)) found = true;
    ZipNext(entry);
  }
  SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());
  SayWalkEnd(entry, displayName);
  walk.OtherMethods.reset();  // reads the archive's descriptor, which ZipClose closes
  ZipClose(entry);
  return found;
}

void FileScanner::SayWalkEnd(const ZipEntry& entry, const std::string& displayName) {
  // A walk that a stop or the budget ended is no sign of damage.
  if (context_.options.StopRequested || budget_->Spent()) return;
  if (entry.Status == ZipStatus::BadArchive) {
    SayNotScanned(context_, displayName, NotScannedReason::DamagedDirectory);
  } else if (entry.Status == ZipStatus::NoMoreMembers && !ZipCountAgrees(entry)) {
    SayNotScanned(context_, displayName, NotScannedReason::CountMismatch,
                  std::to_string(entry.PromisedMembers) + " / " + std::to_string(entry.MembersVisited));
  }
}

bool FileScanner::ScanZipMember(ZipWalk& walk, const std::string& displayName) {
  ZipEntry& entry = walk.Entry;
  const std::string memberName = MemberName(entry.Name);
  // Checked before the name is judged: a reader that trusts the central
  // directory would see another name, or decode another way.
  if (!ZipHeadersAgree(entry)) {
    SayNotScanned(context_, NestedDisplayName(displayName, MemberName(entry.CentralName)),
                  NotScannedReason::HeaderMismatch);
    return false;
  }
  if (!ClassifyExtension(memberName)) return false;
  if ((entry.Central.Flags | entry.Local.Flags) & kZipFlagEncrypted) {
    SayNotScanned(context_, NestedDisplayName(displayName, memberName), NotScannedReason::Encrypted);
    return false;
  }
  const std::uint16_t method = entry.Local.Method;
  if (method != kMethodStored && method != kMethodDeflated) {
    return ScanZipMemberByLibarchive(walk, memberName, displayName);
  }
  MemberBytes bytes{[&entry](ZipWindowHook& hook) { return FromZip(ZipExtract(entry, hook)); },
                    entry.Sizes.UncompressedSize};
  return ScanMemberBytes(bytes, true, memberName, displayName, walk.ArchiveReported);
}

bool FileScanner::ScanZipMemberByLibarchive(ZipWalk& walk, const std::string& memberName,
                                            const std::string& displayName) {
  const std::string method = std::to_string(walk.Entry.Local.Method);
  const auto sayUnsupported = [&] {
    SayNotScanned(context_, NestedDisplayName(displayName, memberName), NotScannedReason::UnsupportedMethod, method);
    return false;
  };
  // Both readers walk the central directory in its order, so the member is
  // found by going forward; once libarchive's walk has ended or failed, it
  // is not asked again.
  if (!walk.OtherMethodsTried) {
    walk.OtherMethodsTried = true;
    ArchiveReader::Opened opened =
        ArchiveReader::Open(walk.Entry.Archive.Get(), displayName, ContainerReadOptions(ArchiveFormats::ZipOnly));
    walk.OtherMethods = std::move(opened.Reader);
  }
  if (!walk.OtherMethods) return sayUnsupported();
  for (ArchiveMember other;;) {
    if (walk.OtherMethods->Next(other) != ArchiveStatus::Ok) {
      walk.OtherMethods.reset();
      return sayUnsupported();
    }
    if (other.Name == memberName && other.Type == ArchiveMemberType::Regular) break;
  }
  ArchiveReader& reader = *walk.OtherMethods;
  MemberBytes bytes{[&reader, &method](ZipWindowHook& hook) {
                      MemberDecoded decoded = FromArchive(reader.ReadMember(hook), reader.Error());
                      // A method libarchive does not decode either keeps the ZIP reader's words.
                      if (decoded.Outcome == MemberOutcome::CannotDecode) decoded = {MemberOutcome::UnsupportedMethod, method};
                      return decoded;
                    },
                    walk.Entry.Sizes.UncompressedSize};
  return ScanMemberBytes(bytes, true, memberName, displayName, walk.ArchiveReported);
}

}  // namespace kv
