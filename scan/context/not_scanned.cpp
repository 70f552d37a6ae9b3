#include "scan/context/not_scanned.h"

#include "catalogue/message_numbers.h"
#include "scan/context/scan_context.h"

namespace kv {

namespace {

struct ReasonWords {
  MessageNumber Message;
  // "{}" takes the particulars where they belong in the sentence; without it
  // they follow in parentheses. kvscan prints these on standard error, where
  // scripts may match the words of the folder and file lines.
  const char* English;
};

ReasonWords WordsOf(NotScannedReason reason) {
  using R = NotScannedReason;
  switch (reason) {
    case R::CannotOpen: return {msg::kNotScannedCannotOpen, "not scanned: {}"};
    case R::CannotEnter: return {msg::kNotEnteredCannotOpen, "not entered: {}"};
    case R::FolderTooDeep: return {msg::kNotEnteredTooDeep, "not entered: more than {} folders below the scanned folder"};
    case R::FolderMountedAgain:
      return {msg::kNotEnteredMountedAgain, "not entered: it is a folder above it, mounted again below itself"};
    case R::FolderMoved:
      return {msg::kWalkEndedFolderMoved, "the folder above it was moved while it was walked; the walk ends here"};
    case R::NotARegularFile:
      return {msg::kNotScannedNotARegularFile, "not scanned: it is not a regular file (a FIFO, socket or device)"};
    case R::CopyNotWritten:
      return {msg::kNotScannedCopyNotWritten, "not scanned: its temporary copy could not be written"};
    case R::MemberLimit:
      return {msg::kScannedInPartMemberLimit, "scanned only in part: it decodes to more than the limit of one member"};
    case R::DamagedData:
      return {msg::kScannedInPartDamagedData, "scanned only in part: its compressed data is damaged"};
    case R::NoMemory: return {msg::kScannedInPartNoMemory, "scanned only in part: there was not enough memory"};
    case R::FileBudget:
      return {msg::kNotScannedFileBudget,
              "scan ended here: the work one file may cost was spent; the rest of the file was not scanned"};
    case R::UnsupportedMethod:
      return {msg::kNotScannedUnsupportedMethod, "not scanned: compression method {} is not supported"};
    case R::Encrypted: return {msg::kNotScannedEncrypted, "not scanned: it is encrypted"};
    case R::HeaderMismatch:
      return {msg::kNotScannedHeaderMismatch, "not scanned: its local header disagrees with the central directory"};
    case R::CountMismatch:
      return {msg::kArchiveCountMismatch,
              "damaged archive: its end record and its central directory count different members"};
    case R::TooManyMembers:
      return {msg::kNotScannedTooManyMembers, "not scanned to its end: members beyond the {}th were not scanned"};
    case R::DamagedDirectory:
      return {msg::kNotScannedDamagedDirectory, "not scanned to its end: its central directory is damaged"};
    case R::NestedTooDeep:
      return {msg::kNotScannedNestedTooDeep, "not scanned: it is nested in more than {} archives"};
    case R::DatabaseNotLoaded:
      return {msg::kNotScannedDatabaseNotLoaded, "not scanned: the signature database could not be loaded"};
    case R::CannotDecode:
      return {msg::kNotScannedCannotDecode, "not scanned: its format or compression cannot be read"};
    case R::DamagedArchive:
      return {msg::kNotScannedDamagedArchive, "not scanned to its end: the archive is damaged"};
    case R::NoSuchEntry: return {msg::kNotScannedNoSuchEntry, "not scanned: there is no such file or folder"};
  }
  return {msg::kNotScannedCannotOpen, "not scanned"};
}

}  // namespace

std::string EnglishReason(NotScannedReason reason, const std::string& particulars) {
  std::string text = WordsOf(reason).English;
  if (const std::size_t at = text.find("{}"); at != std::string::npos) {
    text.replace(at, 2, particulars);
  } else if (!particulars.empty()) {
    text += " (" + particulars + ")";
  }
  return text;
}

MessageNumber ReasonMessage(NotScannedReason reason) { return WordsOf(reason).Message; }

void SayNotScanned(ScanContext& context, const std::string& path, NotScannedReason reason,
                   const std::string& particulars) {
  const std::string english = EnglishReason(reason, particulars);
  if (context.report != nullptr) {
    std::string local = context.message ? context.message(ReasonMessage(reason)) : std::string();
    if (local.empty()) {
      local = english;
    } else if (!particulars.empty()) {
      local += " (" + particulars + ")";
    }
    context.report->AddReportEntry(path, local, ReportFlags::rfNotScanned | ReportFlags::EngineColumn);
  }
  context.callbacks.PassOver(path, english);
}

}  // namespace kv
