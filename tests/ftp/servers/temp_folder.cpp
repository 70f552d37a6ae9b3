/*
 * Creates a fresh, uniquely named folder under the system temporary folder with mkdtemp, and
 * removes it with everything in it when the object is destroyed. It also reads and writes whole
 * files as raw bytes, throwing when a file cannot be opened or written.
 */
#include "tests/ftp/servers/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kv::test {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvupdate-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
  // rather than the string's own storage.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // The name is read back from the buffer because only the buffer holds the characters mkdtemp
  // chose.
  path_ = name.data();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The flush result also reports a stream that never opened, so a path that cannot be created
  // throws here.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kv::test
