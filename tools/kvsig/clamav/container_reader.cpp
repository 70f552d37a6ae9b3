/*
 * Streams a ClamAV container into a MemberSink while checking it. ReadContainer parses the header,
 * then lets libarchive pull the rest of the file through ReadCallback, which reads blocks after
 * the header and feeds each one to the MD5. Each regular member is named by its last path part and
 * handed to the sink in pieces, except the single .info member, which is collected as text. The
 * size and SHA-256 of every member are recorded. After the archive ends, the rest of the file is
 * read for the MD5, and then the header MD5 (compressed containers only) and every .info entry are
 * checked.
 */
#include "tools/kvsig/clamav/container_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "tools/kvsig/clamav/import_error.h"
#include "tools/kvsig/clamav/info_list.h"
#include "imported/digest/multi_digest.h"
#include "tools/kvsig/clamav/hex_digest.h"

namespace kv::clamav {
namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 18;
// A real .info lists a few dozen members in a few kilobytes.
constexpr std::size_t kMaxInfoSize = std::size_t{1} << 20;

// The file after its header, as libarchive pulls it, hashed on the way.
struct Source {
  int fd = -1;
  // One buffer is reused for every read, so the pointer the callback hands to libarchive stays
  // valid only until the next call.
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kReadBlock);
  MultiDigest md5;
  const std::atomic<bool>* stop = nullptr;
  bool interrupted = false;
  int readError = 0;
  // Starts right after the header, so the archive and the MD5 see only what follows it.
  off_t offset = static_cast<off_t>(kCvdHeaderSize);

  // Bytes read, 0 at the end, -1 on an error (readError set).
  ssize_t Next() {
    // A stop request becomes a read failure, and interrupted lets ThrowArchiveFailure tell it
    // apart from damage.
    if (stop && stop->load()) {
      interrupted = true;
      return -1;
    }
    const ssize_t got = sys::PRead(fd, block.data(), block.size(), offset);
    if (got < 0) {
      readError = errno;
      return -1;
    }
    offset += got;
    md5.Update({block.data(), static_cast<std::size_t>(got)});
    return got;
  }
};

// This is libarchive's read callback: a -1 from Next makes libarchive fail the call it is making.
la_ssize_t ReadCallback(struct archive*, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  *buffer = source->block.data();
  return source->Next();
}

struct ArchiveFree {
  void operator()(struct archive* archive) const { archive_read_free(archive); }
};

struct MemberFacts {
  std::uint64_t size = 0;
  std::string sha256;
};

std::string ArchiveError(struct archive* archive) {
  const char* text = archive_error_string(archive);
  return text ? text : "unknown error";
}

// Why libarchive gave up: a stop request, a read error of the file, or damage.
[[noreturn]] void ThrowArchiveFailure(const Source& source, struct archive* archive, const std::string& path) {
  // A stop or a read error also makes libarchive report an error, so both are checked before the
  // archive is called damaged.
  if (source.interrupted) throw ImportInterrupted();
  if (source.readError) {
    throw ImportError(path + ": " + std::error_code(source.readError, std::generic_category()).message());
  }
  throw ImportError(path + ": damaged archive: " + ArchiveError(archive));
}

// Trailing slashes are stripped first, so 'db/main.ndb/' gives 'main.ndb'; a path without a slash
// is returned whole.
std::string BaseName(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

CvdHeader ReadContainer(const std::string& path, bool compressed, MemberSink& sink, const ContainerChecks& checks) {
  auto fail = [&path](const std::string& problem) { return ImportError(path + ": " + problem); };
  Descriptor file(sys::Open(path, O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) throw fail(std::error_code(errno, std::generic_category()).message());

  std::string headerText(kCvdHeaderSize, '\0');
  std::size_t headerRead = 0;
  // pread may return fewer bytes than asked, so this loops until the header is full or the file
  // ends. A short header is left for ParseCvdHeader to refuse.
  while (headerRead < headerText.size()) {
    const ssize_t got = sys::PRead(file.Get(), headerText.data() + headerRead, headerText.size() - headerRead,
                                   static_cast<off_t>(headerRead));
    if (got < 0) throw fail(std::error_code(errno, std::generic_category()).message());
    if (got == 0) break;
    headerRead += static_cast<std::size_t>(got);
  }
  headerText.resize(headerRead);
  std::string problem;
  const std::optional<CvdHeader> header = ParseCvdHeader(headerText, problem);
  if (!header) throw fail(problem);

  Source source;
  source.md5.Start(DigestBit(DigestType::Md5));
  source.fd = file.Get();
  source.stop = checks.stop;
  std::unique_ptr<struct archive, ArchiveFree> archive(archive_read_new());
  if (!archive) throw fail("cannot start reading the archive");
  archive_read_support_format_tar(archive.get());
  if (compressed) archive_read_support_filter_gzip(archive.get());
  // There are no open or close callbacks, because the descriptor belongs to file and file closes
  // it.
  if (archive_read_open(archive.get(), &source, nullptr, ReadCallback, nullptr) != ARCHIVE_OK) {
    // A failure caused by the source is reported as such; otherwise the bytes after the header are
    // not a readable archive.
    if (source.interrupted || source.readError) ThrowArchiveFailure(source, archive.get(), path);
    throw fail(std::string("not a ") + (compressed ? "tar.gz" : "tar") + " after the header: " +
               ArchiveError(archive.get()));
  }

  std::map<std::string, MemberFacts, std::less<>> members;
  std::string infoText;
  bool sawInfo = false;
  MultiDigest sha256;
  while (true) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(archive.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // Warnings are accepted; only statuses below ARCHIVE_WARN, failed or fatal, stop the read.
    if (status < ARCHIVE_WARN) ThrowArchiveFailure(source, archive.get(), path);
    // Directories, links and other entries that are not regular files are skipped: they are
    // neither given to the sink nor recorded.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* pathname = archive_entry_pathname(entry);
    const std::string name = BaseName(pathname ? pathname : "");
    // Names are reduced to their last part, so 'a/x.ndb' and 'x.ndb' collide, and the second one
    // is refused.
    if (members.contains(name)) throw fail("the member " + name + " appears twice");
    const bool isInfo = name.ends_with(".info");
    if (isInfo && sawInfo) throw fail("more than one .info member");
    sawInfo = sawInfo || isInfo;

    // The sink sees Begin and End for the .info member too, but none of its data.
    sink.Begin(name);
    sha256.Start(DigestBit(DigestType::Sha256));
    MemberFacts facts;
    while (true) {
      const void* buffer = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      const int read = archive_read_data_block(archive.get(), &buffer, &size, &offset);
      if (read == ARCHIVE_EOF) break;
      if (read < ARCHIVE_WARN) ThrowArchiveFailure(source, archive.get(), path);
      // Tar members have no holes; an offset past the data read is damage.
      if (static_cast<std::uint64_t>(offset) != facts.size) throw fail("damaged archive: a member with a hole");
      const std::span bytes(static_cast<const std::uint8_t*>(buffer), size);
      facts.size += size;
      sha256.Update(bytes);
      if (isInfo) {
        // The size is checked before appending, so infoText never exceeds kMaxInfoSize.
        if (infoText.size() + size > kMaxInfoSize) throw fail("the .info member is larger than 1 MiB");
        infoText.append(static_cast<const char*>(buffer), size);
      } else {
        sink.Data(bytes);
      }
    }
    sink.End();
    sha256.Finish();
    facts.sha256 = LowerHex(sha256.Result(DigestType::Sha256));
    members.emplace(name, std::move(facts));
  }
  // The header's MD5 covers the whole rest of the file, also what the
  // archive did not need after its end.
  while (true) {
    // Reads until the end of the file; these bytes go only into the MD5.
    const ssize_t got = source.Next();
    if (got == 0) break;
    if (got < 0) ThrowArchiveFailure(source, archive.get(), path);
  }
  source.md5.Finish();
  // ParseCvdHeader stores the header MD5 in lowercase, so this comparison with LowerHex is exact
  // text.
  if (compressed && LowerHex(source.md5.Result(DigestType::Md5)) != header->md5) {
    throw fail("damaged: the MD5 in its header does not match its contents");
  }

  if (!sawInfo) throw fail("no .info member to check the members against");
  const std::optional<std::map<std::string, InfoEntry, std::less<>>> info = ParseInfoList(infoText, problem);
  if (!info) throw fail(problem);
  for (const auto& [name, expected] : *info) {
    const auto member = members.find(name);
    if (member == members.end()) throw fail(name + " is listed in .info but missing");
    if (member->second.size != expected.size) {
      throw fail(name + " has " + std::to_string(member->second.size) + " bytes, .info says " +
                 std::to_string(expected.size));
    }
    if (member->second.sha256 != expected.sha256) throw fail(name + " does not match its SHA-256 in .info");
  }
  for (const auto& [name, facts] : members) {
    // An unlisted member is refused only when the caller's predicate says it must be listed. A
    // member whose name ends in .info never is, and with no predicate set nothing is refused.
    if (!info->contains(name) && !name.ends_with(".info") && checks.mustBeListed && checks.mustBeListed(name)) {
      throw fail(name + " is not listed in .info");
    }
  }
  return *header;
}

}  // namespace kv::clamav
