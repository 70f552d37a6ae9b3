/*
 * Finds and maps the imported set by trying places in order; the first place holding a file
 * decides the result, loaded or refused with its reason. ImportedSetWatch runs stat on the same
 * places before each entry. It loads again only when the first existing file's path, device,
 * inode, size or modification time changed, and otherwise returns the result it kept.
 */
#include "scan/imported/imported_signatures.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace kv {

std::vector<std::string> ImportedSetPlaces(const std::string& programFolder) {
  return {programFolder + std::string(kImportedSetFileName),
          std::string(kSystemImportedFolder) + std::string(kImportedSetFileName)};
}

LoadedImportedSet LoadImportedSignatures(const std::string& programFolder) {
  return LoadImportedSetFrom(ImportedSetPlaces(programFolder));
}

LoadedImportedSet LoadImportedSetFrom(const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    std::error_code error;
    std::string problem;
    std::unique_ptr<ImportedSet> set = ImportedSet::Load(place, error, problem);
    if (set && !error) return {std::move(set), place, {}};
    // Only a place that holds no file at all sends the search on: a damaged
    // set must not quietly give way to an older one elsewhere.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) continue;
    // A loader that gave no wording gets the error's message, or a fixed phrase if it set no error
    // either, so problem is never empty on this return.
    if (problem.empty()) problem = error ? error.message() : "it cannot be read";
    return {nullptr, place, std::move(problem)};
  }
  return {};
}

ImportedSetWatch::ImportedSetWatch(std::vector<std::string> places) : places_(std::move(places)) {}

const LoadedImportedSet& ImportedSetWatch::Refresh(bool& newProblem) {
  newProblem = false;
  FileIdentity now;
  for (const std::string& place : places_) {
    struct stat info {};
    // Any other stat failure still takes this place, with zeroed fields, so the load that follows
    // reports why it fails.
    if (::stat(place.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
    now = {place,
           static_cast<std::uint64_t>(info.st_dev),
           static_cast<std::uint64_t>(info.st_ino),
           static_cast<std::uint64_t>(info.st_size),
           static_cast<std::int64_t>(info.st_mtim.tv_sec),
           static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    break;
  }
  if (loadedOnce_ && now == identity_) return loaded_;
  loadedOnce_ = true;
  identity_ = now;
  // When no place holds a file, nothing is loaded and the previously kept set is dropped.
  loaded_ = now.path.empty() ? LoadedImportedSet{} : LoadImportedSetFrom(places_);
  newProblem = !loaded_.problem.empty();
  return loaded_;
}

}  // namespace kv
