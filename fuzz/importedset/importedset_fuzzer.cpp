// Fuzzes the imported-set reader: the input is taken as a set file, loaded,
// asked every kind of lookup, and used as the scanned file too, checked both
// as a file and as a stream, which must agree whatever the set holds.
#include <fcntl.h>

#include <cstdint>
#include <span>

#include "fuzz/support/fuzz_support.h"
#include "imported/check/imported_check.h"
#include "imported/set/imported_set.h"
#include "platform/files/file_reads.h"

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder folder("importedset_fuzzer");
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string path = folder.Write("set.kvi", fuzz::AsText(bytes));
  std::error_code error;
  std::string problem;
  const auto set = ImportedSet::Load(path, error, problem);
  fuzz::Require((set == nullptr) == static_cast<bool>(error));
  fuzz::Require(set != nullptr || !problem.empty());
  if (!set) return 0;

  // Digests and sizes from the input's last bytes: a set made by the fuzzer
  // may hold them.
  std::uint8_t digest[32] = {};
  for (std::size_t i = 0; i < 32 && i < size; ++i) digest[i] = data[size - 1 - i];
  for (std::size_t t = 0; t < kDigestTypeCount; ++t) {
    const auto type = static_cast<DigestType>(t);
    const std::span<const std::uint8_t> part(digest, DigestLength(type));
    for (const std::uint64_t length : {std::uint64_t{0}, std::uint64_t{size}, kAnySize}) {
      (void)set->FileDigestTypes(length);
      (void)set->FindFileHash(type, length, part);
      (void)set->FindSectionHash(type, length, part);
      (void)set->IsAllowed(type, length, part);
    }
  }
  (void)set->Source();

  ImportedScratch scratch;
  OpenedFile opened = OpenForReading(path);
  fuzz::Require(opened.Ok());
  const ImportedVerdict file = CheckImportedFile(*set, opened.File.Get(), opened.Size, scratch);
  ImportedStreamCheck stream(*set, size, scratch);
  for (std::size_t at = 0; at < size; at += 3000) stream.Feed(bytes.subspan(at, std::min<std::size_t>(3000, size - at)));
  const ImportedVerdict streamed = stream.End();
  fuzz::Require(file.name == streamed.name && file.allowed == streamed.allowed);
  return 0;
}
