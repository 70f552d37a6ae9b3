#pragma once
// Collects the signatures of an import and writes them as one imported-set
// file (imported_set_format.h), atomically: the file appears whole under its
// name or not at all, and a failed or interrupted write leaves the previous
// file in place.
//
// Memory matters: an import of a large database adds millions of hashes, so
// the builder keeps them packed (digest bytes, size, name number) and names
// once each.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "imported/body/body_signature.h"
#include "imported/digest/digest_type.h"

namespace kv {

// The name of the imported-set file inside its folder.
inline constexpr std::string_view kImportedSetFileName = "imported.kvi";

// Facts about the import kept in the file and shown to the user.
struct ImportedSetSource {
  std::int64_t importTime = 0;        // seconds since the epoch
  std::vector<std::string> origins;   // e.g. "/var/lib/clamav/main.cvd (version 62)", one a source
};

class ImportedSetBuilder {
 public:
  ImportedSetBuilder();
  ~ImportedSetBuilder();
  ImportedSetBuilder(const ImportedSetBuilder&) = delete;
  ImportedSetBuilder& operator=(const ImportedSetBuilder&) = delete;

  // `origin` is the caller's tag for where the signature came from (a kind
  // of file); Write counts what IgnoreName removed by it. `digest` has the
  // type's length (the caller checked it). `size` may be kAnySize.
  void AddFileHash(DigestType type, std::span<const std::uint8_t> digest, std::uint64_t size, std::string_view name,
                   std::uint16_t origin);
  void AddSectionHash(DigestType type, std::span<const std::uint8_t> digest, std::uint64_t sectionSize,
                      std::string_view name, std::uint16_t origin);
  // A file with this hash is never reported.
  void AddAllowedHash(DigestType type, std::span<const std::uint8_t> digest, std::uint64_t size);
  // The signature passed BodyRefusal.
  void AddBody(const BodySignature& signature, std::string_view name, std::uint16_t origin);
  // Signatures of this name are left out of the file, whenever they were added.
  void IgnoreName(std::string_view name);

  void SetSource(ImportedSetSource source);

  struct WriteResult {
    std::error_code error;                           // set when nothing was written
    std::map<std::uint16_t, std::uint64_t> ignored;  // by origin: left out by IgnoreName
    std::map<std::uint16_t, std::uint64_t> duplicates;  // by origin: same kind, hash, size (or body) and name as another
  };
  // Writes `folder`/imported.kvi through a temporary file in `folder` and a
  // rename. The folder must exist. Write hands the signatures over to the
  // file (their memory is given back as it goes): call it once.
  WriteResult Write(const std::string& folder);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kv
