#include "imported/digest/multi_digest.h"

#include <openssl/evp.h>

#include <algorithm>

namespace kv {
namespace {

// OpenSSL 3 looks an algorithm up on every init unless it is fetched once;
// files are many and small, so the lookup would cost more than the hashing.
// Null where the configuration forbids one (MD5 on a FIPS-only system).
const EVP_MD* Algorithm(DigestType type) {
  static EVP_MD* const kAlgorithms[kDigestTypeCount] = {
      EVP_MD_fetch(nullptr, "MD5", nullptr),
      EVP_MD_fetch(nullptr, "SHA1", nullptr),
      EVP_MD_fetch(nullptr, "SHA256", nullptr),
  };
  return kAlgorithms[static_cast<std::size_t>(type)];
}

}  // namespace

struct MultiDigest::Contexts {
  EVP_MD_CTX* each[kDigestTypeCount] = {};
  ~Contexts() {
    for (EVP_MD_CTX* context : each) EVP_MD_CTX_free(context);
  }
};

MultiDigest::MultiDigest() : contexts_(std::make_unique<Contexts>()) {}
MultiDigest::~MultiDigest() = default;

void MultiDigest::Start(DigestTypes types) {
  types_ = 0;
  finished_ = false;
  for (std::size_t index = 0; index < kDigestTypeCount; ++index) {
    if ((types & (1u << index)) == 0) continue;
    const EVP_MD* algorithm = Algorithm(static_cast<DigestType>(index));
    EVP_MD_CTX*& context = contexts_->each[index];
    if (context == nullptr) context = EVP_MD_CTX_new();
    // A hash libcrypto cannot give is left out: its lookups find nothing.
    if (algorithm == nullptr || context == nullptr || EVP_DigestInit_ex2(context, algorithm, nullptr) != 1) continue;
    types_ |= static_cast<DigestTypes>(1u << index);
  }
}

void MultiDigest::Update(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || finished_) return;
  for (std::size_t index = 0; index < kDigestTypeCount; ++index)
    if ((types_ & (1u << index)) != 0) EVP_DigestUpdate(contexts_->each[index], bytes.data(), bytes.size());
}

void MultiDigest::Finish() {
  if (finished_) return;
  finished_ = true;
  for (std::size_t index = 0; index < kDigestTypeCount; ++index) {
    if ((types_ & (1u << index)) == 0) continue;
    unsigned length = 0;
    EVP_DigestFinal_ex(contexts_->each[index], results_[index].data(), &length);
  }
}

std::span<const std::uint8_t> MultiDigest::Result(DigestType type) const {
  if (!finished_ || (types_ & DigestBit(type)) == 0) return {};
  return std::span(results_[static_cast<std::size_t>(type)]).first(DigestLength(type));
}

std::array<std::uint8_t, kLongestDigest> DigestOf(DigestType type, std::span<const std::uint8_t> bytes) {
  MultiDigest digest;
  digest.Start(DigestBit(type));
  digest.Update(bytes);
  digest.Finish();
  std::array<std::uint8_t, kLongestDigest> result{};
  const auto got = digest.Result(type);
  std::copy(got.begin(), got.end(), result.begin());
  return result;
}

}  // namespace kv
