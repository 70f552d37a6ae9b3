#include "tests/upgrade/upgrade_fixture.h"

#include <stdexcept>

namespace kv::test {

namespace {

KeyPair NewKeyPair() {
  KeyPair pair;
  GenerateUpdateKeyPair(pair.publicKey, pair.secretKey);
  return pair;
}

}  // namespace

const KeyPair& ReleaseKey() {
  static const KeyPair key = NewKeyPair();
  return key;
}

const KeyPair& OtherKey() {
  static const KeyPair key = NewKeyPair();
  return key;
}

Bytes SupportFor(const Bytes& archive, const std::string& text, const KeyPair& key, std::uint32_t sumOffset) {
  SupportFile support;
  support.ExpectedSize = static_cast<std::int32_t>(archive.size());
  support.ExpectedSum = ByteSum(archive) + sumOffset;
  support.Text = text;
  support.Hash = HashBytes(archive);
  const auto bytes = WriteSupportFile(support, key.secretKey);
  if (!bytes) throw std::runtime_error("support text does not fit");
  return *bytes;
}

Release MakeRelease(const std::vector<std::pair<std::string, std::string>>& members, const std::string& text) {
  ZipWriter writer;
  for (const auto& [name, data] : members) writer.AddDeflated(name, ToBytes(data));
  Release release;
  release.archive = writer.Build();
  release.supportFile = SupportFor(release.archive, text, ReleaseKey());
  return release;
}

}  // namespace kv::test
