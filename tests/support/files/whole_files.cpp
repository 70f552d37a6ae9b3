/*
 * Reads and writes whole files in binary mode and throws std::runtime_error when a file cannot be
 * opened for reading or a write does not flush; the byte-span forms reinterpret their bytes and
 * hand them to the string forms.
 */
#include "tests/support/files/whole_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kv::test {

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // An open that failed leaves the stream failed, so the write does nothing and this one flush
  // check catches both cases.
  if (!out.flush()) throw std::runtime_error("cannot write the test file " + path.string());
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the test file " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  // symlink_status does not follow the link, so a dangling link counts; when the status cannot be
  // read it is not_found and the answer is false.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace kv::test
