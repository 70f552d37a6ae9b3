/*
 * Implements TestFolder: a uniquely named folder under the system temporary directory, made with
 * mkdtemp. It has helpers to write, read, test and list files by name within it, and it removes
 * everything in it when destroyed.
 */
#include "tests/settings/test_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace kv::test {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  std::string pattern = (fs::temp_directory_path() / "kvsettings-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  // The trailing slash lets operator/ join names by plain string addition.
  path_ = pattern + "/";
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  // A test may have taken write permission away; give it back so the folder goes.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TestFolder::Write(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps CR, LF and NUL bytes exactly as given.
  std::ofstream out(*this / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write fixture " << name;
}

std::string TestFolder::Read(std::string_view name) const {
  std::ifstream in(*this / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TestFolder::Exists(std::string_view name) const { return fs::exists(*this / name); }

std::string TestFolder::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  // Sorted so the result does not depend on directory order. Each name is followed by one space,
  // so an empty folder gives an empty string.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + " ";
  return listing;
}

}  // namespace kv::test
