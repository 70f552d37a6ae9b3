/*
 * Imports ClamAV databases into a single imported set. Each loose file is read in blocks and each
 * container member is streamed through ReadContainer. Every file or member of a kind that takes
 * lines goes through a KindStream's splitter into the LineImporter, which fills the
 * ImportedSetBuilder and the shared ImportCounts. Only after every file has been read does
 * WriteSet build the set in a staging folder and rename it over the old one. Any throw before that
 * rename therefore leaves the previous set untouched.
 */
#include "tools/kvsig/clamav/clamav_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "imported/set/imported_set_builder.h"
#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "platform/files/fresh_file.h"
#include "tools/kvsig/clamav/container_reader.h"
#include "tools/kvsig/clamav/database_sources.h"
#include "tools/kvsig/clamav/import_error.h"
#include "tools/kvsig/clamav/line_importer.h"
#include "tools/kvsig/clamav/line_splitter.h"

namespace kv::clamav {
namespace {

namespace fs = std::filesystem;

// Each read asks for 2^18 bytes, that is 256 KiB.
constexpr std::size_t kReadBlock = std::size_t{1} << 18;

// Info and container files carry no lines of their own; they are counted but never split.
bool TakesLines(const DatabaseKind& kind) { return kind.role != KindRole::Info && kind.role != KindRole::Container; }

// One file's (or member's) lines into the line importer.
class KindStream {
 public:
  // Both callbacks reach kind_ through this, so the stream must stay where it was built;
  // ContainerMembers builds it in place with emplace.
  KindStream(LineImporter& importer, const DatabaseKind& kind)
      : kind_(kind),
        splitter_(
            kMaxLineLength, [&importer, this](std::string_view line) { importer.Line(kind_, line); },
            [&importer, this] { importer.OverlongLine(kind_); }) {}

  void Feed(std::span<const std::uint8_t> bytes) { splitter_.Feed(bytes); }
  void Finish() { splitter_.Finish(); }

 private:
  DatabaseKind kind_;
  LineSplitter splitter_;
};

class ContainerMembers : public MemberSink {
 public:
  ContainerMembers(LineImporter& importer, ImportCounts& counts) : importer_(importer), counts_(counts) {}

  // Drops any stream left over, then starts a new one only for a known kind that takes lines.
  // Names that match no kind are neither counted nor read, while known kinds are counted even when
  // they take no lines.
  void Begin(std::string_view name) override {
    stream_.reset();
    const std::optional<DatabaseKind> kind = KindOfFile(name);
    if (!kind) return;
    ++counts_.Of(kind->number).files;
    if (TakesLines(*kind)) stream_.emplace(importer_, *kind);
  }
  // Bytes of members without a stream are discarded.
  void Data(std::span<const std::uint8_t> bytes) override {
    if (stream_) stream_->Feed(bytes);
  }
  void End() override {
    if (stream_) stream_->Finish();
    stream_.reset();
  }

 private:
  LineImporter& importer_;
  ImportCounts& counts_;
  std::optional<KindStream> stream_;
};

// Reads with pread at an explicit offset until a read returns 0. A stop request is checked before
// every block, so an interrupted read throws before feeding any more lines.
void ReadLooseFile(const DatabaseFile& file, LineImporter& importer, const std::atomic<bool>* stop) {
  Descriptor fd(sys::Open(file.path, O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) throw ImportError(file.path + ": " + std::error_code(errno, std::generic_category()).message());
  KindStream stream(importer, file.kind);
  std::vector<std::uint8_t> block(kReadBlock);
  off_t offset = 0;
  while (true) {
    if (stop && stop->load()) throw ImportInterrupted();
    const ssize_t got = sys::PRead(fd.Get(), block.data(), block.size(), offset);
    if (got < 0) throw ImportError(file.path + ": " + std::error_code(errno, std::generic_category()).message());
    if (got == 0) break;
    offset += got;
    stream.Feed({block.data(), static_cast<std::size_t>(got)});
  }
  stream.Finish();
}

// The builder writes atomically into a folder; it writes into a private
// folder beside the set here, so that a stop request that comes while it
// writes can still leave the previous set in place: the new file takes the
// set's name only after the last check of the request.
class StagingFolder {
 public:
  // mkdtemp fills in the XXXXXX in place and creates the folder inside the output folder, which
  // keeps the later rename within one file system.
  explicit StagingFolder(const std::string& folder) {
    std::string pattern = (fs::path(folder) / ".kvsig-import-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      throw ImportError(folder + ": " + std::error_code(errno, std::generic_category()).message());
    }
    path_ = pattern;
  }
  // Removes whatever is left, both on success and on throw; errors are ignored so that the
  // destructor never throws.
  ~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void WriteSet(ImportedSetBuilder& builder, ImportCounts& counts, const ImportRequest& request) {
  StagingFolder staging(request.outputFolder);
  ImportedSetBuilder::WriteResult result = builder.Write(staging.Path());
  if (result.error) {
    throw ImportError(request.outputFolder + ": cannot write " + std::string(kImportedSetFileName) + ": " +
                      result.error.message());
  }
  // Ignored and duplicate entries come back keyed by origin kind and are merged into the counts
  // only once the write has succeeded.
  for (const auto& [origin, count] : result.ignored) counts.Of(origin).ignored += count;
  for (const auto& [origin, count] : result.duplicates) counts.Of(origin).duplicates += count;
  // This is the last stop check; past it, the rename replaces the previous set.
  if (request.stop && request.stop->load()) throw ImportInterrupted();
  const std::string target = (fs::path(request.outputFolder) / kImportedSetFileName).string();
  if (sys::Rename((fs::path(staging.Path()) / kImportedSetFileName).string(), target) != 0) {
    throw ImportError(target + ": " + std::error_code(errno, std::generic_category()).message());
  }
  // The folder is synced after the rename, so that the new name of the set is written to disk.
  if (std::error_code error = SyncFolder(request.outputFolder)) {
    throw ImportError(request.outputFolder + ": " + error.message());
  }
}

}  // namespace

ImportCounts ImportClamavDatabases(const ImportRequest& request) {
  struct stat facts {};
  // The output folder is checked before any database is read, so a wrong folder fails at once
  // rather than after a long import.
  if (::stat(request.outputFolder.c_str(), &facts) != 0) {
    throw ImportError(request.outputFolder + ": " + std::error_code(errno, std::generic_category()).message());
  }
  if (!S_ISDIR(facts.st_mode)) throw ImportError(request.outputFolder + ": not a folder");
  const std::vector<DatabaseFile> files = FindDatabaseFiles(request.sources);
  if (files.empty()) throw ImportError("no ClamAV database files found");

  ImportCounts counts;
  ImportedSetBuilder builder;
  LineImporter importer(builder, counts);
  ImportedSetSource source;
  source.importTime = request.importTime;
  for (const DatabaseFile& file : files) {
    if (file.kind.role == KindRole::Container) {
      ContainerMembers members(importer, counts);
      ContainerChecks checks;
      checks.stop = request.stop;
      // Only members of kinds that are imported and take lines must appear in .info; other members
      // may be absent from it.
      checks.mustBeListed = [](std::string_view name) {
        const std::optional<DatabaseKind> kind = KindOfFile(name);
        return kind && kind->role != KindRole::NotImported && TakesLines(*kind);
      };
      // A container with the extension cvd is read as gzip-compressed tar; any other container is
      // read as plain tar.
      const CvdHeader header = ReadContainer(file.path, file.kind.extension == "cvd", members, checks);
      // The container is counted only after ReadContainer has returned, that is, after all its
      // checks have passed; its members were already counted by ContainerMembers as they went by.
      ++counts.Of(file.kind.number).files;
      source.origins.push_back(file.path + " (version " + std::to_string(header.version) + ")");
      counts.AddSource(file.path + ": version " + std::to_string(header.version) + ", " +
                       std::to_string(header.signatures) + " signatures, level " + std::to_string(header.level) +
                       ", built " + header.buildTime);
    } else {
      // Loose files whose role takes no lines are still counted and recorded as origins.
      ++counts.Of(file.kind.number).files;
      if (TakesLines(file.kind)) ReadLooseFile(file, importer, request.stop);
      source.origins.push_back(file.path);
      counts.AddSource(file.path);
    }
  }
  builder.SetSource(std::move(source));
  WriteSet(builder, counts, request);
  return counts;
}

}  // namespace kv::clamav
