// The walk of every container besides ZIP, through libarchive.

#include "scan/filescan/display_names.h"
#include "scan/filescan/file_scanner.h"
#include "scan/filescan/file_scanner_parts.h"

namespace kv {

using namespace file_scanner_parts;

namespace {

// The name the container's single member is called after: the file's own
// name, or the member's for a copy ("a.tar-->b.gz" holds "b").
std::string NameOfSource(const std::string& displayName) {
  static constexpr std::string_view kArrow = "-->";
  const std::size_t arrow = displayName.rfind(kArrow);
  return arrow == std::string::npos ? displayName : displayName.substr(arrow + kArrow.size());
}

}  // namespace

ArchiveReadOptions FileScanner::ContainerReadOptions(ArchiveFormats formats) {
  ArchiveReadOptions options;
  options.MemberLimit = limits_.MemberLimit;
  options.WindowSize = kZipWindowSize;
  options.Budget = budget_;
  options.Formats = formats;
  // libarchive may decode a long way between two members (the skipped rest
  // of a member in a compressed tar): the window's events and a stop are
  // heard there too.
  options.KeepReading = [this] {
    context_.callbacks.PumpEvents();
    return !context_.options.StopRequested;
  };
  return options;
}

std::optional<bool> FileScanner::ScanContainer(const Source& source, const std::string& displayName,
                                               bool scannedAsPlain) {
  OpenedFile opened = source.Open();
  if (!opened.Ok()) {
    SayCannotOpen(displayName, opened.Error);
    return false;
  }
  ArchiveReader::Opened container = ArchiveReader::Open(opened.File.Get(), NameOfSource(displayName),
                                                        ContainerReadOptions(ArchiveFormats::AllButZip));
  switch (container.Status) {
    case ArchiveStatus::Ok: break;
    case ArchiveStatus::NotAnArchive: return std::nullopt;
    case ArchiveStatus::Stopped: return false;
    default:
      // Known for a container but not to be opened: said, and its bytes are
      // scanned as those of a plain file all the same.
      SayContainerWalkEnd(container.Status, container.Error, displayName);
      if (container.Status == ArchiveStatus::Limit) return false;
      return ScanAsNoArchive(source, displayName, scannedAsPlain);
  }
  bool decided = false;
  if (!scannedAsPlain && ImportedDecidesArchive(opened.File.Get(), opened.Size, displayName, decided)) {
    return decided;
  }
  ++context_.counters.ArchivesOpened;
  const OpenArchive open(openArchives_);
  SetMatchWindow(context_.engine.window, kZipWindowSize, nullptr);

  ArchiveReader& reader = *container.Reader;
  ArchiveMember member;
  bool archiveReported = false;
  bool memberBroke = false;  // the walk's end is a member's damage, said already
  bool found = false;
  std::uint64_t members = 0;
  while (!context_.options.StopRequested) {
    if (members == limits_.MaxMembers) {
      SayNotScanned(context_, displayName, NotScannedReason::TooManyMembers, std::to_string(limits_.MaxMembers));
      break;
    }
    if (budget_->Spent()) {
      SayBudgetSpent(displayName);
      break;
    }
    const ArchiveStatus status = reader.Next(member);
    if (status == ArchiveStatus::End) break;
    if (status != ArchiveStatus::Ok) {
      if (!memberBroke) SayContainerWalkEnd(status, reader.Error(), displayName);
      break;
    }
    ++members;
    if (ScanContainerMember(reader, member, displayName, archiveReported, memberBroke)) found = true;
  }
  SetMatchWindow(context_.engine.window, kFileWindowSize, context_.engineBuffer.data());
  return found;
}

bool FileScanner::ScanContainerMember(ArchiveReader& reader, const ArchiveMember& member,
                                      const std::string& displayName, bool& archiveReported, bool& memberBroke) {
  // Folders, links and devices hold no bytes to scan; a hard link's bytes
  // are its file's, scanned there (unless it carries them, as in cpio).
  const bool hasBytes = member.Type == ArchiveMemberType::Regular ||
                        (member.Type == ArchiveMemberType::HardLink && member.Size.value_or(0) > 0);
  if (!hasBytes) return false;
  const std::string memberName = MemberName(member.Name);
  if (!ClassifyExtension(memberName)) return false;
  if (member.Encrypted) {
    SayNotScanned(context_, NestedDisplayName(displayName, memberName), NotScannedReason::Encrypted);
    return false;
  }
  MemberDecoded last;
  MemberBytes bytes{[&reader, &last](ZipWindowHook& hook) {
                      last = FromArchive(reader.ReadMember(hook), reader.Error());
                      return last;
                    },
                    member.Size.value_or(0)};
  const bool found = ScanMemberBytes(bytes, member.Size.has_value(), memberName, displayName, archiveReported);
  memberBroke = last.Outcome == MemberOutcome::Damaged;
  return found;
}

void FileScanner::SayContainerWalkEnd(ArchiveStatus status, const std::string& error,
                                      const std::string& displayName) {
  switch (status) {
    case ArchiveStatus::Ok:
    case ArchiveStatus::End:
    case ArchiveStatus::NotAnArchive:
    case ArchiveStatus::Stopped:
      return;
    case ArchiveStatus::Limit:
      SayBudgetSpent(displayName);
      return;
    case ArchiveStatus::Encrypted:
      SayNotScanned(context_, displayName, NotScannedReason::Encrypted);
      return;
    case ArchiveStatus::Unsupported:
      SayNotScanned(context_, displayName, NotScannedReason::CannotDecode, error);
      return;
    case ArchiveStatus::NoMemory:
      SayNotScanned(context_, displayName, NotScannedReason::NoMemory);
      return;
    case ArchiveStatus::Damaged:
    case ArchiveStatus::Truncated:
      SayNotScanned(context_, displayName, NotScannedReason::DamagedArchive, error);
      return;
  }
}

}  // namespace kv
