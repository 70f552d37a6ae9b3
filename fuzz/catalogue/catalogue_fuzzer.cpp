// Feeds arbitrary bytes to the message catalogue reader as a catalogue, with
// four lookups (message number, language) taken from the same input
// (catalogue_input.h). Each lookup runs in memory (LookUpMessage), through the
// file (LookUpMessageInFile) and through a MessageCatalogue (GetMessageTextZ,
// GetDisplayText). Besides the sanitizers' findings it stops when the readers
// disagree, when a text is not bytes of the catalogue, when the zero-terminated
// copy is not the text, or when the display text does not convert back to the
// catalogue's bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "catalogue/cp1252.h"
#include "catalogue/message_catalogue.h"
#include "catalogue/message_lookup.h"
#include "fuzz/catalogue/catalogue_input.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The catalogue file: one memory file per process, rewritten by every input
// and opened by its /proc path like any catalogue.
class CatalogueFile {
 public:
  CatalogueFile() : fd_(::memfd_create("langua.ge", MFD_CLOEXEC)) {
    Require(fd_ >= 0);
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~CatalogueFile() { ::close(fd_); }
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes) const {
    Require(::ftruncate(fd_, 0) == 0);
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      Require(n > 0);
      done += static_cast<std::size_t>(n);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

bool IsTextOf(const std::string& text, std::span<const std::uint8_t> catalogue) {
  if (text.empty()) return true;
  return std::search(catalogue.begin(), catalogue.end(), text.begin(), text.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }) !=
         catalogue.end();
}

// The bytes code page 1252 leaves undefined have no way back from the screen.
bool HasUndefinedByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const CatalogueFile file;
  const kv::fuzz::CatalogueInput input = kv::fuzz::SplitCatalogueInput({data, size});
  file.Write(input.Catalogue);

  kv::MessageCatalogue catalogue(file.Path());
  for (const kv::fuzz::CatalogueQuery& query : input.Queries) {
    const std::string text = kv::LookUpMessage(input.Catalogue, query.Number, query.Language);
    Require(kv::LookUpMessageInFile(file.Path(), query.Number, query.Language) == text);
    Require(IsTextOf(text, input.Catalogue));

    // Message numbers start at 1: 0 names no text.
    const std::string expected = query.Number == 0 ? std::string() : text;
    catalogue.SetLanguageNumber(query.Language);
    const char* z = catalogue.GetMessageTextZ(query.Number);
    Require(std::memcmp(z, expected.data(), expected.size()) == 0 && z[expected.size()] == '\0');

    const auto back = kv::Utf8ToCp1252(catalogue.GetDisplayText(query.Number));
    Require(back.has_value() == !HasUndefinedByte(expected));
    Require(!back || *back == expected);
  }
  return 0;
}
