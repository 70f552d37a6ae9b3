#pragma once
// The file scanner: decides what kind of file a path is and scans it as a
// program (head, entry point, tail), an archive (members decoded into the
// matcher, or extracted and scanned again when they are archives or
// documents), or an office document (the macro check).
//
// Archives are ZIP archives, read by our own ZIP reader, and every other
// container libarchive reads (tar and its compressed forms, single compressed
// files, 7z, RAR, cab, ISO, cpio, ar, .deb, .rpm, LHA, xar). Which reader a
// file gets is decided by its first bytes: a file that starts like another
// container goes to libarchive, anything else to the ZIP reader first (a
// self-extracting program keeps its archive at the end), then to libarchive
// without its ZIP support (an old tar has no magic). ZIP members of methods
// the ZIP reader does not decode (bzip2, LZMA, xz, zstd...) are decoded by
// libarchive from the same archive. Both walks share everything else: the
// member classification by name, the nesting, the limits, the report lines.
//
// Archives are untrusted in their size as in their bytes. Everything decoded
// for one top-level file, into the matcher and into temporary files at every
// level of nesting, comes out of one budget, and so do the compressed bytes
// read and the members visited; one member is cut at its own limit; an
// archive nested deeper than the nesting limit is not opened.
//
// Nothing is passed over unsaid (SayNotScanned): a member cut short by a
// limit or by damaged data keeps what its decoded part showed and is then
// named as scanned only in part; a member that is encrypted, compressed with
// a method nothing here decodes, or whose local header disagrees with the
// central directory is named as not scanned; so are members beyond the most
// one archive is walked for, archives nested too deep, containers that are
// damaged or in a form libarchive cannot read, and the place where a file's
// budget ran out. A file taken for an archive that turns out to be none is
// scanned as a plain file; with "scan all files" a plain file whose first
// bytes are those of an archive is opened as one after its plain scan.
//
// With an imported set in the context, every file (and every member decoded
// into the matcher) is also checked against it: a plain file after the
// engine's windows, a document before its macro check, an archive before
// its walk. A file on the set's allow-list is not reported at all, not even
// for the engine's finding; otherwise the engine's finding stands, and only
// a file the engine did not find is reported under the imported
// signature's name. An archive that the set names is reported as a file and
// not walked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "formats/archive/archive_reader.h"
#include "imported/check/imported_check.h"
#include "platform/files/file_reads.h"
#include "scan/context/scan_context.h"
#include "scan/filescan/extension_patterns.h"
#include "scan/filescan/member_bytes.h"
#include "formats/zip/zip_budget.h"
#include "formats/zip/zip_reader.h"

namespace kv {

struct ArchiveLimits {
  std::uint64_t MemberLimit = kZipMemberLimit;  // decoded bytes of one member
  std::uint64_t FileBudget = kZipFileBudget;    // decoded bytes of one top-level file
  std::uint64_t ReadBudget = kZipReadBudget;    // compressed bytes read for one top-level file
  std::uint64_t VisitBudget = kZipVisitBudget;  // members visited for one top-level file
  // An archive inside more enclosing archives than this is not opened.
  std::uint32_t MaxNesting = 16;
  // Members of one archive that are walked; the rest are named, not scanned.
  std::uint64_t MaxMembers = 65535;
};

class FileScanner {
 public:
  explicit FileScanner(ScanContext& context, ArchiveLimits limits = {});

  // Accepts or refuses `name` by its extension and sets Kind() as a side
  // effect; while the filter is off every name is accepted and Kind() stays.
  // With AllFiles every name is accepted: what no pattern takes is Plain.
  bool ClassifyExtension(const std::string& name);
  FileKind Kind() const { return kind_; }
  void SetKind(FileKind kind) { kind_ = kind; }

  // Scans `path` by Kind(); findings are reported under `displayName`, or
  // under `path` (which then becomes the TopLevelPath) when there is none.
  // True when this call itself added a finding. Anything but a regular file
  // (a FIFO, a device, a folder) is refused before it is opened.
  bool ScanFile(const std::string& path, const std::optional<std::string>& displayName = std::nullopt);

  // Scans the top-level file `file` that the caller opened (the folder walk
  // opens files relative to their folder, so a path of any length scans), as
  // ScanFile would scan `path`; findings are reported under `path`, which is
  // never opened. The file stays the caller's.
  bool ScanOpenedFile(const std::string& path, const OpenedFile& file);

  const std::string& TopLevelPath() const { return topLevelPath_; }
  const ArchiveLimits& Limits() const { return limits_; }

  // The bytes decoded from archives (into the matcher and into temporary
  // files) for the last top-level file whose scan ended, out of its budget.
  std::uint64_t DecodedBytes() const { return decodedBytes_; }

 private:
  // Where a scan opens its file: by path, or anew from a descriptor already open.
  struct Source {
    const std::string& Path;
    int Fd = -1;
    OpenedFile Open() const;
  };

  // `scannedAsPlain`: the file was just scanned as a program (for its "PK"
  // mark, or its first bytes with "scan all files") and is now scanned as an
  // archive; should it be none, it is not scanned again.
  bool ScanSource(const Source& source, const std::string& displayName, bool scannedAsPlain = false);
  // `mayHoldArchive`: a program with "PK" at bytes 30-31 (or, with "scan all
  // files", any file that starts like an archive) is scanned again as an
  // archive; not when it is being scanned because it was no archive.
  bool ScanPlainFile(const Source& source, const std::string& displayName, bool mayHoldArchive = true);
  bool ScanArchive(const Source& source, const std::string& displayName, bool scannedAsPlain);
  // Scans a file that no archive reader opened as what it is, a plain file.
  bool ScanAsNoArchive(const Source& source, const std::string& displayName, bool scannedAsPlain);
  // What the imported set says of an archive as a whole file, before its
  // walk; true when that decides the archive (found, or allowed: `found` says which).
  bool ImportedDecidesArchive(int fd, std::uint64_t size, const std::string& displayName, bool& found);

  // The ZIP walk (file_scanner_zip.cpp).
  struct ZipWalk;
  // Nothing when the file is no ZIP archive the ZIP reader opens.
  std::optional<bool> ScanZipArchive(const Source& source, const std::string& displayName, bool scannedAsPlain);
  // After the walk of an archive: says what the end of the walk left out.
  void SayWalkEnd(const ZipEntry& entry, const std::string& displayName);
  // One member of the archive walk.
  bool ScanZipMember(ZipWalk& walk, const std::string& displayName);
  // A member of a method the ZIP reader does not decode, from libarchive.
  bool ScanZipMemberByLibarchive(ZipWalk& walk, const std::string& memberName, const std::string& displayName);

  // The walk of every other container (file_scanner_containers.cpp).
  // Nothing when libarchive knows no container in the file.
  std::optional<bool> ScanContainer(const Source& source, const std::string& displayName, bool scannedAsPlain);
  bool ScanContainerMember(ArchiveReader& reader, const ArchiveMember& member, const std::string& displayName,
                           bool& archiveReported, bool& memberBroke);
  // Says why a container's walk ended before its end.
  void SayContainerWalkEnd(ArchiveStatus status, const std::string& error, const std::string& displayName);
  ArchiveReadOptions ContainerReadOptions(ArchiveFormats formats);

  // The member, of the kind ClassifyExtension gave it: decoded into the
  // matcher (a plain member of known size) or copied out and scanned again.
  // True when the member itself was found; the flag is set once the
  // archive's own report entry is written.
  bool ScanMemberBytes(MemberBytes& bytes, bool sizeKnown, const std::string& memberName,
                       const std::string& displayName, bool& archiveReported);
  void ExtractAndScan(MemberBytes& bytes, const std::string& memberName, const std::string& displayName,
                      bool& archiveReported);
  bool DecodeIntoMatcher(MemberBytes& bytes, const std::string& memberName, const std::string& displayName,
                         bool& archiveReported);
  // Names a member whose decoding ended before its end (not for a stop).
  void SayCutShort(const MemberDecoded& decoded, const std::string& nestedName);
  // Names the place where the top-level file's budget ran out, once.
  void SayBudgetSpent(const std::string& where);
  void SayCannotOpen(const std::string& displayName, std::error_code error);
  // Reports what the engine found in the plain file or member being scanned,
  // else what the imported set found, unless the set allows it. True when
  // something was reported.
  bool ReportPlainFinding(const std::string& text, const ImportedVerdict& imported, std::uint32_t flags);
  // What the imported set says about the whole file open at `fd` (nothing
  // without a set); a read error is said under `displayName`.
  ImportedVerdict CheckWholeFile(int fd, std::uint64_t size, const std::string& displayName);
  // This thread's buffers for the imported set, made when first needed.
  ImportedScratch& ImportedBuffers();
  void Report(const std::string& text, const std::string& detail, std::uint32_t flags);
  // Records in the context where the top-level file `path` (open at `fd`,
  // or -1) was found, when it lies in the resource being scanned.
  void NoteTopLevelFile(const std::string& path, int fd);

  ScanContext& context_;
  ArchiveLimits limits_;
  FileKind kind_ = FileKind::Plain;
  std::string topLevelPath_;
  ZipOutputBudget* budget_ = nullptr;  // the top-level file's, while it is scanned
  bool budgetSaid_ = false;            // where it ran out was said
  std::uint64_t decodedBytes_ = 0;
  std::uint32_t openArchives_ = 0;  // archives being walked, the outermost included
  std::unique_ptr<ImportedScratch> importedScratch_;
};

}  // namespace kv
