#pragma once
// Small helpers for the catalogue tests: byte strings, a private temporary folder,
// and catalogues laid out by the compiler's own writer.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"
#include "tools/kvlang/catalogue_writer.h"

namespace kv::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);
Bytes Record(MessageNumber number, std::uint8_t language, std::uint16_t length, std::uint32_t offset);
Bytes Concat(std::initializer_list<Bytes> parts);
// A catalogue of the given texts, in the order given.
Bytes BuildCatalogue(std::initializer_list<CatalogueText> texts);

// A folder of its own under the temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& name, const Bytes& bytes) const;
  std::filesystem::path Write(const std::string& name, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

std::string ReadText(const std::filesystem::path& file);

}  // namespace kv::test
