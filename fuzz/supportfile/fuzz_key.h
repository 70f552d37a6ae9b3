#pragma once
// The key pair the support_file_fuzzer signs and checks with, made from a fixed
// seed so that its seed corpus can hold files that verify.

#include <sodium.h>

#include <array>
#include <cstdlib>

#include "update/supportfile/support_file.h"

namespace kv::fuzz {

struct FuzzKeyPair {
  UpdatePublicKey Public{};
  UpdateSecretKey Secret{};
};

inline const FuzzKeyPair& FuzzKey() {
  static const FuzzKeyPair pair = [] {
    if (::sodium_init() < 0) std::abort();
    std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
    FuzzKeyPair keys;
    ::crypto_sign_seed_keypair(keys.Public.data(), keys.Secret.data(), seed.data());
    return keys;
  }();
  return pair;
}

}  // namespace kv::fuzz
