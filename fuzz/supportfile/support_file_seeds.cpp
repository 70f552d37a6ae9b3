// Writes the seed corpus of support_file_fuzzer: support files signed with the
// fuzzer's own key (so that changes to them reach past the signature check),
// one with a text area that is not clean after its text, files of the wrong
// size, and the fields of files to sign.
//
//   support_file_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/supportfile/fuzz_key.h"
#include "fuzz/support/fuzz_support.h"

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const kv::fuzz::FuzzKeyPair& key = kv::fuzz::FuzzKey();
  kv::SupportFile file;
  file.ExpectedSize = 123456;
  file.ExpectedSum = 0xDEADBEEF;
  file.Text = "Karvelon 1.1\r\nNew signatures for 12 viruses.";
  file.Hash.fill(0x5A);
  file.Serial = 1767225600;
  const std::string signedFile = Text(*kv::WriteSupportFile(file, key.Secret));

  kv::SupportFile full = file;
  full.Text = std::string(kv::kSupportTextSize - 1, 'x');
  full.ExpectedSize = -1;

  // Bytes after the text's NUL, signed as they stand.
  std::vector<std::uint8_t> dirty = *kv::WriteSupportFile(file, key.Secret);
  dirty[kv::kSupportTextOffset + file.Text.size() + 5] = 'y';
  ::crypto_sign_detached(dirty.data() + kv::kSupportSignatureOffset, nullptr, dirty.data(),
                         kv::kSupportSignatureOffset, key.Secret.data());

  std::string fields(8, '\x01');
  fields += std::string(kv::kArchiveHashSize, '\x02');
  fields += "Text of a file to sign";
  kv::fuzz::WriteSeeds(argv[1], {
      {"signed", signedFile},
      {"signed-full-text", Text(*kv::WriteSupportFile(full, key.Secret))},
      {"signed-dirty-text-area", Text(dirty)},
      {"short", signedFile.substr(0, kv::kSupportFileSize - 1)},
      {"long", signedFile + "x"},
      {"fields", fields},
  });
  return 0;
}
