#pragma once
// The key files of kvrelease: raw bytes, 64 for a secret key and 32 for a
// public key. A secret key is created with mode 0600 and refused when others
// may read it; no key file is ever overwritten.

#include <filesystem>

#include "update/supportfile/support_file.h"

namespace kv {

// Both throw std::runtime_error with a message for the user.
void WriteKeyPair(const std::filesystem::path& secretPath, const std::filesystem::path& publicPath);
UpdateSecretKey ReadSecretKey(const std::filesystem::path& path);

}  // namespace kv
