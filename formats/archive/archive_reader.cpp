// Opening tries the archive formats first and a single compressed file only
// when none of them knows the bytes: libarchive's "raw" format accepts
// anything, so it is taken only when a real compression filter sits under it.
//
// Filters that run an outside program (lrzip, lzop, grzip) and the mtree
// format (whose entries name files on this machine to read) are left out on
// purpose: a container must never start a program or read another file.

#include "formats/archive/archive_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include "formats/archive/archive_source.h"
#include "formats/archive/archive_windows.h"

namespace kv {

struct ArchiveReader::State {
  State(int fd, std::uint64_t size, const ArchiveReadOptions& opts)
      : source(fd, size, opts.Budget, opts.KeepReading), options(opts) {}
  ~State() { Close(); }
  void Close() {
    if (handle != nullptr) archive_read_free(handle);
    handle = nullptr;
    entry = nullptr;  // belonged to the handle
  }

  ArchiveSource source;
  ArchiveReadOptions options;
  archive* handle = nullptr;
  archive_entry* entry = nullptr;
  int pendingHeader = ARCHIVE_OK;  // the first header, read while opening
  bool firstPending = false;
  bool dead = false;  // a fatal error: libarchive allows nothing further
  bool ended = false;  // the walk reached the end
  std::string singleName;  // the member name of a single compressed file
  ArchiveMemberType memberType = ArchiveMemberType::Other;
  std::uint64_t memberSize = 0;
  bool memberRead = true;      // the current member was handed out (or had no bytes)
  bool memberFinished = true;  // ... and to its end
  std::unique_ptr<std::uint8_t[]> window;  // made for the first member read
};

namespace {

void SupportArchiveFormats(archive* a, ArchiveFormats formats) {
  if (formats == ArchiveFormats::ZipOnly) {
    archive_read_support_format_zip_seekable(a);
    return;
  }
  archive_read_support_format_7zip(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_xar(a);
}

void SupportFilters(archive* a) {
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_compress(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_rpm(a);
  archive_read_support_filter_uu(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_zstd(a);
}

std::string ErrorText(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown libarchive error";
}

bool Compressed(archive* a) {
  const int filters = archive_filter_count(a);
  for (int i = 0; i < filters; ++i) {
    const int code = archive_filter_code(a, i);
    if (code != ARCHIVE_FILTER_NONE && code != ARCHIVE_FILTER_UU) return true;
  }
  return false;
}

ArchiveMemberType TypeOf(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return ArchiveMemberType::HardLink;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return ArchiveMemberType::Regular;
    case 0: return ArchiveMemberType::Regular;  // formats without file types (ar) hold plain files
    case AE_IFDIR: return ArchiveMemberType::Folder;
    case AE_IFLNK: return ArchiveMemberType::SymbolicLink;
    default: return ArchiveMemberType::Other;
  }
}

// libarchive says what went wrong only in words and an errno, and formats
// differ in the errno they choose; these are the distinctions the caller acts
// on (a budget that ran out is ours to know, not libarchive's).
ArchiveStatus ClassifyFailure(archive* a, archive_entry* entry, const ArchiveSource& source) {
  if (source.Limited()) return ArchiveStatus::Limit;
  if (source.Stopped()) return ArchiveStatus::Stopped;
  if (archive_errno(a) == ENOMEM) return ArchiveStatus::NoMemory;
  const std::string error = ErrorText(a);
  if ((entry != nullptr && archive_entry_is_encrypted(entry)) || error.find("ncrypt") != std::string::npos ||
      error.find("assphrase") != std::string::npos)
    return ArchiveStatus::Encrypted;
  if (error.find("nsupported") != std::string::npos || error.find("nknown codec") != std::string::npos ||
      error.find("not supported") != std::string::npos)
    return ArchiveStatus::Unsupported;
  if (source.ReachedEnd() || error.find("runcated") != std::string::npos ||
      error.find("remature") != std::string::npos)
    return ArchiveStatus::Truncated;
  return ArchiveStatus::Damaged;
}

// Whether reaching the next header means decoding the rest of the current
// member: a compression filter under the container, or a format that packs
// members into compressed blocks. Elsewhere libarchive skips by seeking.
bool SkipDecodes(archive* a) {
  if (Compressed(a)) return true;
  switch (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP:
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
    case ARCHIVE_FORMAT_CAB:
      return true;
    default:
      return false;
  }
}

bool HasBytes(ArchiveMemberType type, std::uint64_t size) {
  // Links, folders and devices have no bytes of their own, except a hard
  // link that carries the bytes its file shares (cpio puts them on the last
  // of the links).
  return type == ArchiveMemberType::Regular || (type == ArchiveMemberType::HardLink && size > 0);
}

}  // namespace

ArchiveReader::ArchiveReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ArchiveReader::~ArchiveReader() = default;

ArchiveReader::Opened ArchiveReader::Open(int fd, std::string_view fileName, const ArchiveReadOptions& options) {
  Opened opened;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    opened.Error = std::strerror(errno);
    opened.Status = ArchiveStatus::Damaged;
    return opened;
  }
  auto state = std::make_unique<State>(fd, static_cast<std::uint64_t>(info.st_size), options);
  if (state->options.WindowSize == 0) state->options.WindowSize = kZipWindowSize;
  state->singleName = SingleMemberName(fileName);

  for (const bool single : {false, true}) {
    if (single && options.Formats == ArchiveFormats::ZipOnly) break;
    state->Close();
    state->source.Rewind();
    state->handle = archive_read_new();
    if (state->handle == nullptr) {
      opened.Status = ArchiveStatus::NoMemory;
      return opened;
    }
    SupportFilters(state->handle);
    if (single) archive_read_support_format_raw(state->handle);
    else SupportArchiveFormats(state->handle, options.Formats);
    state->source.Attach(state->handle);
    if (archive_read_open1(state->handle) != ARCHIVE_OK) {
      opened.Error = ErrorText(state->handle);
      if (state->source.Limited() || state->source.Stopped()) {
        opened.Status = state->source.Limited() ? ArchiveStatus::Limit : ArchiveStatus::Stopped;
        return opened;
      }
      if (archive_errno(state->handle) == ENOMEM) {
        opened.Status = ArchiveStatus::NoMemory;
        return opened;
      }
      // Opening chooses the filter and the format, reading ahead through the
      // filter. "No format knows this" (EILSEQ, as below) sends us on to the
      // next way; anything else is a compressed stream that breaks within its
      // first blocks: a broken container, not something else.
      if (archive_errno(state->handle) != EILSEQ) {
        opened.Status = ClassifyFailure(state->handle, nullptr, state->source);
        return opened;
      }
      continue;
    }
    const int header = archive_read_next_header(state->handle, &state->entry);
    if (single && !Compressed(state->handle)) break;
    if (!single && archive_format(state->handle) == 0) {
      opened.Error = ErrorText(state->handle);
      // A compressed stream that breaks before a format could look at it
      // is a broken container, not something else. libarchive says "no
      // format knows this" with EILSEQ on Linux (its private
      // ARCHIVE_ERRNO_FILE_FORMAT).
      if (state->source.Limited() || state->source.Stopped() || archive_errno(state->handle) != EILSEQ) {
        opened.Status = ClassifyFailure(state->handle, nullptr, state->source);
        return opened;
      }
      continue;  // no archive format recognised the bytes
    }
    state->pendingHeader = header;
    state->firstPending = true;
    opened.Status = ArchiveStatus::Ok;
    opened.Error.clear();
    opened.Reader.reset(new ArchiveReader(std::move(state)));
    return opened;
  }
  opened.Status = ArchiveStatus::NotAnArchive;
  if (opened.Error.empty()) opened.Error = "not a container or compressed file";
  return opened;
}

std::string ArchiveReader::FormatName() const {
  const char* name = archive_format_name(state_->handle);
  return name != nullptr ? name : "";
}

ArchiveStatus ArchiveReader::Fail(int code) {
  error_ = ErrorText(state_->handle);
  if (code == ARCHIVE_FATAL) state_->dead = true;
  return ClassifyFailure(state_->handle, state_->entry, state_->source);
}

ArchiveStatus ArchiveReader::Next(ArchiveMember& member) {
  if (state_->ended) return ArchiveStatus::End;
  if (state_->dead) return ArchiveStatus::Damaged;
  if (const ArchiveStatus skipped = SkipUnreadMember(); skipped != ArchiveStatus::Ok) {
    state_->dead = true;
    return skipped;
  }
  int code = ARCHIVE_OK;
  if (state_->firstPending) {
    code = state_->pendingHeader;
  } else {
    code = archive_read_next_header(state_->handle, &state_->entry);
  }
  state_->firstPending = false;
  if (code == ARCHIVE_EOF) {
    state_->dead = true;
    state_->ended = true;
    return ArchiveStatus::End;
  }
  if (code < ARCHIVE_WARN) {
    // A member whose header is unreadable leaves no way on to the next one.
    const ArchiveStatus status = Fail(code);
    state_->dead = true;
    return status;
  }
  if (state_->options.Budget != nullptr && !state_->options.Budget->TakeVisit()) {
    error_ = "the budget of members ran out";
    state_->dead = true;
    return ArchiveStatus::Limit;
  }
  archive_entry* entry = state_->entry;
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  member.Name = name != nullptr ? name : "";
  if (archive_format(state_->handle) == ARCHIVE_FORMAT_RAW) member.Name = state_->singleName;
  member.Type = TypeOf(entry);
  member.Size.reset();
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0)
    member.Size = static_cast<std::uint64_t>(archive_entry_size(entry));
  member.Encrypted = archive_entry_is_encrypted(entry) != 0;
  const char* target = member.Type == ArchiveMemberType::HardLink ? archive_entry_hardlink(entry)
                                                                  : archive_entry_symlink(entry);
  member.LinkTarget = target != nullptr ? target : "";
  state_->memberType = member.Type;
  state_->memberSize = member.Size.value_or(0);
  state_->memberRead = false;
  state_->memberFinished = false;
  error_.clear();
  return ArchiveStatus::Ok;
}

ArchiveStatus ArchiveReader::Deliver(ZipWindowHook& hook) {
  if (state_->dead || state_->memberRead) {
    error_ = "no member to read";
    return ArchiveStatus::Damaged;
  }
  state_->memberRead = true;
  if (!HasBytes(state_->memberType, state_->memberSize)) return ArchiveStatus::Ok;
  if (archive_entry_is_data_encrypted(state_->entry)) {
    error_ = "the member is encrypted";
    return ArchiveStatus::Encrypted;
  }
  if (!MakeWindow()) return ArchiveStatus::NoMemory;
  const MemberWindowsResult result =
      ReadMemberWindows(state_->handle, state_->options, state_->memberSize, state_->window.get(), hook);
  if (result.LibarchiveCode != 0) return Fail(result.LibarchiveCode);
  state_->memberFinished = result.Status == ArchiveStatus::Ok;
  if (result.Status == ArchiveStatus::Limit) error_ = "the member limit or the budget ran out";
  return result.Status;
}

bool ArchiveReader::MakeWindow() {
  if (state_->window) return true;
  state_->window.reset(new (std::nothrow) std::uint8_t[state_->options.WindowSize]);
  if (!state_->window) error_ = "no memory for the window";
  return state_->window != nullptr;
}

ArchiveStatus ArchiveReader::SkipUnreadMember() {
  const bool unfinished = !state_->firstPending && !state_->memberFinished;
  state_->memberRead = true;
  state_->memberFinished = true;
  // Encrypted data cannot be decoded; libarchive steps over it on its own.
  if (!unfinished || !HasBytes(state_->memberType, state_->memberSize) || !SkipDecodes(state_->handle) ||
      archive_entry_is_data_encrypted(state_->entry)) {
    return ArchiveStatus::Ok;
  }
  if (!MakeWindow()) return ArchiveStatus::NoMemory;
  ZipOutputBudget* budget = state_->options.Budget;
  for (;;) {
    const la_ssize_t got = archive_read_data(state_->handle, state_->window.get(), state_->options.WindowSize);
    if (got == 0) return ArchiveStatus::Ok;
    if (got == ARCHIVE_WARN) continue;
    if (got < 0) return Fail(static_cast<int>(got));
    const auto count = static_cast<std::uint64_t>(got);
    if (budget != nullptr && budget->Take(count) < count) {
      error_ = "the budget ran out on the way to the next member";
      return ArchiveStatus::Limit;
    }
  }
}

ArchiveStatus ArchiveReader::ReadMember(ZipWindowHook& hook) {
  const ArchiveStatus status = Deliver(hook);
  const bool finished = hook.EndMember();
  if (!finished && status == ArchiveStatus::Ok) return ArchiveStatus::Stopped;
  return status;
}

}  // namespace kv
