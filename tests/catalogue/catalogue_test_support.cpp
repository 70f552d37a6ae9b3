#include "tests/catalogue/catalogue_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kv::test {

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Record(MessageNumber number, std::uint8_t language, std::uint16_t length, std::uint32_t offset) {
  const CatalogueRecordBytes bytes = EncodeCatalogueRecord({number, language, length, offset});
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes BuildCatalogue(std::initializer_list<CatalogueText> texts) {
  const std::vector<CatalogueText> list(texts);
  return WriteCatalogue(list);
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-catalogue-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TemporaryFolder::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::filesystem::path TemporaryFolder::Write(const std::string& name, std::string_view text) const {
  return Write(name, ToBytes(text));
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kv::test
