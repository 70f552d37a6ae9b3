#pragma once
// Several hashes of the same bytes at once, fed piece by piece: a file is
// read once, whatever hashes the imported set wants of it. Behind it is
// OpenSSL's libcrypto, chosen over Nettle by bench/hashing (see bench/README.md).

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "imported/digest/digest_type.h"

namespace kv {

inline constexpr std::size_t kLongestDigest = 32;

class MultiDigest {
 public:
  MultiDigest();
  ~MultiDigest();
  MultiDigest(const MultiDigest&) = delete;
  MultiDigest& operator=(const MultiDigest&) = delete;

  // Forgets what was fed and starts the hashes of `types` (none: Update does
  // nothing). Types() tells which started: all of them, unless libcrypto
  // refuses one (a FIPS-only configuration has no MD5).
  void Start(DigestTypes types);
  void Update(std::span<const std::uint8_t> bytes);
  // Ends every started hash; Result is valid until the next Start.
  void Finish();

  DigestTypes Types() const { return types_; }
  // The finished hash of `type` (DigestLength bytes); empty when it was not started.
  std::span<const std::uint8_t> Result(DigestType type) const;

 private:
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  DigestTypes types_ = 0;
  bool finished_ = false;
  std::array<std::array<std::uint8_t, kLongestDigest>, kDigestTypeCount> results_{};
};

// One hash of one buffer.
std::array<std::uint8_t, kLongestDigest> DigestOf(DigestType type, std::span<const std::uint8_t> bytes);

}  // namespace kv
