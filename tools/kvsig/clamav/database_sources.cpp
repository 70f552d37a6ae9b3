/*
 * Turns the source paths into the list of database files to read, each with its kind, in the order
 * the paths were given. A directory contributes its regular, non-hidden files of known kind,
 * sorted by full path, after a .cvd and .cld with the same stem are settled by comparing the
 * versions in their headers. A path that is a file must itself have a known kind. Any failure
 * throws ImportError naming the path.
 */
#include "tools/kvsig/clamav/database_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "tools/kvsig/clamav/cvd_header.h"
#include "tools/kvsig/clamav/import_error.h"
#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {
namespace {

namespace fs = std::filesystem;

// The version in a container's header, or nothing when it has none.
std::optional<std::uint64_t> ContainerVersion(const std::string& path) {
  // Reads at most kCvdHeaderSize bytes; a shorter file passes a shorter header, and ParseCvdHeader
  // decides whether it is usable. A file that cannot be opened or parsed gives nothing, which
  // FolderFiles treats as version 0.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string header(kCvdHeaderSize, '\0');
  header.resize(std::fread(header.data(), 1, header.size(), file));
  std::fclose(file);
  std::string problem;
  const std::optional<CvdHeader> parsed = ParseCvdHeader(header, problem);
  if (!parsed) return std::nullopt;
  return parsed->version;
}

std::vector<DatabaseFile> FolderFiles(const std::string& folder) {
  std::error_code error;
  std::vector<DatabaseFile> files;
  // The error_code overloads keep the loop from throwing; any error, including one set by
  // is_regular_file, ends the loop and is thrown after it.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    // Names starting with '.' are left out even when their extension is known.
    if (name.starts_with(".")) continue;
    if (std::optional<DatabaseKind> kind = KindOfFile(name)) files.push_back({it->path().string(), *kind});
  }
  if (error) throw ImportError(folder + ": " + error.message());
  // All paths share the folder prefix, so sorting full paths byte-wise gives name order.
  std::sort(files.begin(), files.end(), [](const DatabaseFile& a, const DatabaseFile& b) { return a.path < b.path; });

  // NAME.cvd beside NAME.cld: keep the newer.
  std::set<std::string> dropped;
  for (const DatabaseFile& file : files) {
    if (file.kind.extension != "cld") continue;
    // Example: "db/daily.cld" gives "db/daily.cvd"; the .cld extension is always three characters
    // long.
    const std::string cvd = file.path.substr(0, file.path.size() - 3) + "cvd";
    if (!std::any_of(files.begin(), files.end(), [&](const DatabaseFile& f) { return f.path == cvd; })) continue;
    const std::uint64_t cldVersion = ContainerVersion(file.path).value_or(0);
    const std::uint64_t cvdVersion = ContainerVersion(cvd).value_or(0);
    // The .cld is dropped only when the .cvd's version is strictly higher; equal versions, or two
    // unreadable headers (both 0), keep the .cld. Example: cld 27000 and cvd 27001 drop the .cld.
    dropped.insert(cvdVersion > cldVersion ? file.path : cvd);
  }
  // Removal waits until after the loop so the search for each .cvd sees the full list.
  std::erase_if(files, [&](const DatabaseFile& f) { return dropped.contains(f.path); });
  return files;
}

}  // namespace

// stat follows symbolic links. A file named directly skips the hidden-name and cvd/cld checks, and
// a path given twice is read twice.
std::vector<DatabaseFile> FindDatabaseFiles(const std::vector<std::string>& paths) {
  std::vector<DatabaseFile> files;
  for (const std::string& path : paths) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0) {
      throw ImportError(path + ": " + std::error_code(errno, std::generic_category()).message());
    }
    if (S_ISDIR(facts.st_mode)) {
      std::vector<DatabaseFile> found = FolderFiles(path);
      files.insert(files.end(), found.begin(), found.end());
    } else {
      const std::optional<DatabaseKind> kind = KindOfFile(path);
      if (!kind) throw ImportError(path + ": not a ClamAV database file of a known kind");
      files.push_back({path, *kind});
    }
  }
  return files;
}

}  // namespace kv::clamav
