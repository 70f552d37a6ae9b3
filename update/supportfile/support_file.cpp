/*
 * Reads and writes the signed 1168-byte support file and computes the checks an archive is held
 * to. ReadSupportFile checks the exact length, then verifies the Ed25519 signature over the bytes
 * before the signature field, and only then decodes any field. WriteSupportFile lays the fields
 * out in a zeroed buffer and signs the same span. Both use the fixed offsets from the header. The
 * hash functions give BLAKE2b-512 of memory or of a file read in blocks, ByteSum gives the
 * wrapping byte sum, and each function that calls libsodium directly calls StartSodium first.
 */
#include "update/supportfile/support_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <sodium.h>

#include "platform/files/file_reads.h"

namespace kv {

namespace {

void StartSodium() {
  // sodium_init may be called again after success; only a negative result is a failure, and it is
  // thrown because the callers here have no way to return it.
  if (::sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

// Byte i receives bits 8i to 8i+7, so 0x11223344 is written as 44 33 22 11.
void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittleEndian(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
}

void PutLittleEndian64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t GetLittleEndian64(const std::uint8_t* in) {
  return std::uint64_t{GetLittleEndian(in)} | std::uint64_t{GetLittleEndian(in + 4)} << 32;
}

}  // namespace

SupportFileCheck ReadSupportFile(std::span<const std::uint8_t> bytes, const UpdatePublicKey& key, SupportFile& file) {
  StartSodium();
  // The length must be exact, and it is checked before any cryptography runs.
  if (bytes.size() < kSupportFileSize) return SupportFileCheck::TooShort;
  if (bytes.size() > kSupportFileSize) return SupportFileCheck::TooLong;
  // The signed message is the first kSupportSignatureOffset bytes, and the 64 bytes after it are
  // the signature.
  if (::crypto_sign_verify_detached(bytes.data() + kSupportSignatureOffset, bytes.data(), kSupportSignatureOffset,
                                    key.data()) != 0) {
    return SupportFileCheck::BadSignature;
  }
  // The stored 32 bits are taken as signed, so 0xFFFFFFFF reads as -1.
  file.ExpectedSize = static_cast<std::int32_t>(GetLittleEndian(bytes.data()));
  file.ExpectedSum = GetLittleEndian(bytes.data() + 4);
  const auto* text = reinterpret_cast<const char*>(bytes.data() + kSupportTextOffset);
  // strnlen stops at the first NUL or after 1024 bytes, so text that is not terminated is still
  // read whole.
  file.Text.assign(text, ::strnlen(text, kSupportTextSize));
  std::memcpy(file.Hash.data(), bytes.data() + kSupportHashOffset, kArchiveHashSize);
  file.Serial = GetLittleEndian64(bytes.data() + kSupportSerialOffset);
  return SupportFileCheck::Valid;
}

std::optional<std::vector<std::uint8_t>> WriteSupportFile(const SupportFile& file, const UpdateSecretKey& key) {
  StartSodium();
  // At most 1023 bytes leaves room for the ending NUL, which the zeroed buffer supplies along with
  // the padding; a NUL inside the text would cut it short when read back.
  if (file.Text.size() >= kSupportTextSize || file.Text.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::uint8_t> bytes(kSupportFileSize, 0);
  PutLittleEndian(bytes.data(), static_cast<std::uint32_t>(file.ExpectedSize));
  PutLittleEndian(bytes.data() + 4, file.ExpectedSum);
  std::memcpy(bytes.data() + kSupportTextOffset, file.Text.data(), file.Text.size());
  std::memcpy(bytes.data() + kSupportHashOffset, file.Hash.data(), kArchiveHashSize);
  PutLittleEndian64(bytes.data() + kSupportSerialOffset, file.Serial);
  ::crypto_sign_detached(bytes.data() + kSupportSignatureOffset, nullptr, bytes.data(), kSupportSignatureOffset,
                         key.data());
  return bytes;
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  // The sum wraps modulo 2^32 through unsigned overflow.
  for (const std::uint8_t byte : bytes) sum += byte;
  return sum;
}

ArchiveHash HashBytes(std::span<const std::uint8_t> bytes) {
  StartSodium();
  ArchiveHash hash{};
  ::crypto_generichash(hash.data(), hash.size(), bytes.data(), bytes.size(), nullptr, 0);
  return hash;
}

std::optional<ArchiveHash> HashFile(const std::filesystem::path& path) {
  const OpenedFile file = OpenForReading(path.string());
  if (!file.Ok()) return std::nullopt;
  return HashOpenFile(file.File.Get());
}

std::optional<ArchiveHash> HashOpenFile(int fd) {
  StartSodium();
  crypto_generichash_state state;
  ::crypto_generichash_init(&state, nullptr, 0, kArchiveHashSize);
  // The block size only bounds memory use; reading stops at the first read of zero bytes.
  std::vector<std::uint8_t> block(65536);
  for (std::uint64_t offset = 0;;) {
    const TransferCount read = ReadAt(fd, offset, block);
    // A read error discards the partial hash.
    if (read.Error) return std::nullopt;
    if (read.Count == 0) break;
    ::crypto_generichash_update(&state, block.data(), read.Count);
    offset += read.Count;
  }
  ArchiveHash hash{};
  ::crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

void GenerateUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey) {
  StartSodium();
  ::crypto_sign_keypair(publicKey.data(), secretKey.data());
}

}  // namespace kv
