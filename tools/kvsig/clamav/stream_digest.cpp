/*
 * Wraps an OpenSSL EVP digest context behind a pimpl so the header needs no OpenSSL types: the
 * constructor starts MD5 or SHA-256, Add feeds bytes, and FinishHex ends the digest, renders it as
 * lower-case hex and starts the same algorithm again.
 */
#include "tools/kvsig/clamav/stream_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kv::clamav {

struct StreamDigest::Context {
  EVP_MD_CTX* context = nullptr;
};

namespace {

const EVP_MD* AlgorithmOf(StreamDigest::Algorithm algorithm) {
  // Any value other than Md5 selects SHA-256.
  return algorithm == StreamDigest::Algorithm::Md5 ? EVP_md5() : EVP_sha256();
}

}  // namespace

StreamDigest::StreamDigest(Algorithm algorithm) : context_(std::make_unique<Context>()), algorithm_(algorithm) {
  context_->context = EVP_MD_CTX_new();
  if (!context_->context || EVP_DigestInit_ex(context_->context, AlgorithmOf(algorithm), nullptr) != 1) {
    // The destructor does not run when a constructor throws, so the context is freed here;
    // EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(context_->context);
    throw std::runtime_error("cannot start a hash");
  }
}

StreamDigest::~StreamDigest() { EVP_MD_CTX_free(context_->context); }

void StreamDigest::Add(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(context_->context, bytes.data(), bytes.size());
}

std::string StreamDigest::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->context, digest, &length);
  // Starting over here lets one object hash several streams in turn.
  EVP_DigestInit_ex(context_->context, AlgorithmOf(algorithm_), nullptr);
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0x3A gives "3a".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace kv::clamav
