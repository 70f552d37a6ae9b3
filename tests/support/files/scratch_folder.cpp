/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp and keeps its name
 * twice: as a string ending in "/" for building paths, and as a path without it. Writing, making
 * folders, reading and listing all go through the string form. The destructor gives back owner
 * permission before removing everything, so locked folders still go.
 */
#include "tests/support/files/scratch_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kv::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view prefix) {
  // mkdtemp replaces the six trailing X characters in place, so afterwards pattern holds the name
  // of the folder it created.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + pattern);
  folder_ = pattern + "/";
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // A test may have taken write permission away; give it back so that
  // everything goes.
  std::error_code ignored;
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Errors go to `ignored` so the destructor never throws; each folder gets its permission back
  // when it is visited, before increment descends into it, so a locked folder inside a locked
  // folder is still reached.
  for (auto entry = fs::recursive_directory_iterator(folder_, ignored); entry != fs::recursive_directory_iterator();
       entry.increment(ignored)) {
    // is_directory follows links, so links are skipped here to leave the permissions of whatever a
    // link names untouched.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(folder_, ignored);
}

std::string ScratchFolder::Write(std::string_view name, std::string_view bytes, mode_t mode) const {
  // The name is appended as text, so it may hold sub-folders such as "a/b.txt", whose folder "a"
  // is made first.
  const std::string path = *this / name;
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, bytes);
  // chmod after writing sets exactly `mode`, whatever the umask did when the file was created.
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("cannot set the mode of " + path);
  return path;
}

std::string ScratchFolder::Write(std::string_view name, std::span<const std::uint8_t> bytes, mode_t mode) const {
  return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), mode);
}

std::string ScratchFolder::MakeFolder(std::string_view name) const {
  const std::string path = *this / name;
  fs::create_directories(path);
  // "sub" and "sub/" both give the folder followed by "sub/".
  return path.ends_with('/') ? path : path + "/";
}

std::string ScratchFolder::Listing() const {
  std::vector<std::string> names;
  // directory_iterator gives no set order, so the names are sorted; "b" and "a" list as "a b ",
  // and an empty folder gives "".
  for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + " ";
  return listing;
}

}  // namespace kv::test
