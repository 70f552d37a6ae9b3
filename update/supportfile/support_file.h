#pragma once
// The support file "ztl" that describes an upgrade, and the signature that
// makes it ours.
//
// Layout (little-endian), 1168 bytes:
//   0     4     expected size of the upgrade archive, 32-bit signed
//   4     4     expected byte sum of the archive (32-bit wrapping sum of its bytes)
//   8     1024  text for the update page, ended by NUL and padded with NUL
//   1032  64    BLAKE2b-512 of the whole archive (no key)
//   1096  8     release serial, unsigned 64-bit
//   1104  64    Ed25519 detached signature of bytes 0 .. 1103
//
// The first 1032 bytes keep the older layout of size, sum and text. The hash
// ties the archive to the file and the signature ties the file to the holder
// of the release key, so an archive is trusted only when a file signed with
// that key names its exact bytes. The serial, signed with the rest, orders the
// releases: a program folder takes only a release newer than the last one it
// installed, so an old release served again cannot put old files back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv {

inline constexpr std::size_t kSupportTextOffset = 8;
inline constexpr std::size_t kSupportTextSize = 1024;
inline constexpr std::size_t kSupportHashOffset = 1032;
inline constexpr std::size_t kSupportSerialOffset = 1096;
inline constexpr std::size_t kSupportSignatureOffset = 1104;
inline constexpr std::size_t kSupportFileSize = 1168;

inline constexpr std::size_t kArchiveHashSize = 64;
inline constexpr std::size_t kUpdatePublicKeySize = 32;
inline constexpr std::size_t kUpdateSecretKeySize = 64;

using ArchiveHash = std::array<std::uint8_t, kArchiveHashSize>;
using UpdatePublicKey = std::array<std::uint8_t, kUpdatePublicKeySize>;
using UpdateSecretKey = std::array<std::uint8_t, kUpdateSecretKeySize>;

struct SupportFile {
  std::int32_t ExpectedSize = 0;
  std::uint32_t ExpectedSum = 0;
  std::string Text;  // at most 1023 bytes when written; up to the first NUL when read
  ArchiveHash Hash{};
  std::uint64_t Serial = 0;  // the release serial; a later release has a larger one
};

enum class SupportFileCheck {
  Valid,
  TooShort,      // fewer than 1168 bytes
  TooLong,       // more than 1168 bytes
  BadSignature,  // the signature does not verify with the key
};

// Checks the signature of `bytes` with `key` and, when it verifies, fills
// `file`. Nothing is taken from a file whose signature does not verify.
SupportFileCheck ReadSupportFile(std::span<const std::uint8_t> bytes, const UpdatePublicKey& key, SupportFile& file);

// The 1168 bytes of a signed support file; nullopt when the text is longer
// than 1023 bytes or holds a NUL.
std::optional<std::vector<std::uint8_t>> WriteSupportFile(const SupportFile& file, const UpdateSecretKey& key);

// The wrapping byte sum, as the FTP client counts it while receiving.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);

// BLAKE2b-512 of bytes in memory, or of a whole file read block by block
// (nullopt when the file cannot be read): by its name, or through a descriptor
// the caller goes on reading (positioned reads, so its position stays).
ArchiveHash HashBytes(std::span<const std::uint8_t> bytes);
std::optional<ArchiveHash> HashFile(const std::filesystem::path& path);
std::optional<ArchiveHash> HashOpenFile(int fd);

// A fresh Ed25519 key pair.
void GenerateUpdateKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey);

}  // namespace kv
