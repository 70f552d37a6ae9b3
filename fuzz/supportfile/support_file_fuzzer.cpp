// Feeds arbitrary bytes to the reader of the upgrade's support file, once as a
// whole file and once as the fields of a file to sign, with a key pair of its
// own (fuzz_key.h). Besides the sanitizers' findings it stops on any broken
// promise:
//   - a file of the wrong size is not refused for its size, or a refused file
//     fills in a field;
//   - a file that verifies does not give back its own bytes when its fields
//     are signed again (when its text area is clean after the text);
//   - fields signed and read back are not the same fields, or the signed file
//     still verifies after any one byte of it was changed;
//   - the hash of the input in memory is not the hash of it as a file, and the
//     byte sum is not the sum of its bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/supportfile/fuzz_key.h"
#include "fuzz/support/fuzz_support.h"
#include "update/supportfile/support_file.h"

namespace {

using kv::fuzz::Require;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("support_file_fuzzer");
  return folder;
}

std::uint32_t Le32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

bool SameFields(const kv::SupportFile& a, const kv::SupportFile& b) {
  return a.ExpectedSize == b.ExpectedSize && a.ExpectedSum == b.ExpectedSum && a.Text == b.Text && a.Hash == b.Hash &&
         a.Serial == b.Serial;
}

// After the text's NUL, the text area holds only NULs.
bool CleanTextArea(std::span<const std::uint8_t> file, std::size_t textLength) {
  for (std::size_t i = kv::kSupportTextOffset + textLength; i < kv::kSupportHashOffset; ++i) {
    if (file[i] != 0) return false;
  }
  return true;
}

void CheckAsFile(std::span<const std::uint8_t> bytes) {
  const kv::fuzz::FuzzKeyPair& key = kv::fuzz::FuzzKey();
  kv::SupportFile file;
  file.Text = "untouched";
  const kv::SupportFileCheck check = kv::ReadSupportFile(bytes, key.Public, file);
  if (bytes.size() < kv::kSupportFileSize) Require(check == kv::SupportFileCheck::TooShort);
  if (bytes.size() > kv::kSupportFileSize) Require(check == kv::SupportFileCheck::TooLong);
  if (check != kv::SupportFileCheck::Valid) {
    Require(file.Text == "untouched" && file.ExpectedSize == 0);
    return;
  }
  Require(file.Text.size() < kv::kSupportTextSize);
  if (!CleanTextArea(bytes, file.Text.size())) return;
  const auto again = kv::WriteSupportFile(file, key.Secret);
  Require(again && std::equal(again->begin(), again->end(), bytes.begin(), bytes.end()));
}

void CheckSigned(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 + kv::kArchiveHashSize) return;
  const kv::fuzz::FuzzKeyPair& key = kv::fuzz::FuzzKey();
  kv::SupportFile fields;
  fields.ExpectedSize = static_cast<std::int32_t>(Le32(bytes.data()));
  fields.ExpectedSum = Le32(bytes.data() + 4);
  fields.Serial = std::uint64_t{fields.ExpectedSum} << 32 | static_cast<std::uint32_t>(fields.ExpectedSize);
  std::memcpy(fields.Hash.data(), bytes.data() + 8, kv::kArchiveHashSize);
  const auto text = bytes.subspan(8 + kv::kArchiveHashSize);
  fields.Text.assign(text.begin(), text.end());

  const auto file = kv::WriteSupportFile(fields, key.Secret);
  if (!file) {
    Require(fields.Text.size() >= kv::kSupportTextSize || fields.Text.find('\0') != std::string::npos);
    return;
  }
  Require(file->size() == kv::kSupportFileSize);
  kv::SupportFile read;
  Require(kv::ReadSupportFile(*file, key.Public, read) == kv::SupportFileCheck::Valid);
  Require(SameFields(read, fields));

  // One changed byte, anywhere the input chooses, breaks the signature.
  std::vector<std::uint8_t> changed = *file;
  const std::size_t at = (fields.ExpectedSum ^ static_cast<std::uint32_t>(fields.ExpectedSize)) % changed.size();
  changed[at] ^= static_cast<std::uint8_t>(1u << (fields.ExpectedSum % 8));
  kv::SupportFile ignored;
  Require(kv::ReadSupportFile(changed, key.Public, ignored) == kv::SupportFileCheck::BadSignature);
}

void CheckHashes(std::span<const std::uint8_t> bytes) {
  const std::string path = Folder().Write("archive.zip", kv::fuzz::AsText(bytes));
  Require(kv::HashFile(path) == kv::HashBytes(bytes));
  std::uint32_t sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  Require(kv::ByteSum(bytes) == sum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckAsFile(bytes);
  CheckSigned(bytes);
  CheckHashes(bytes);
  return 0;
}
