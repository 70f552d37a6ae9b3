/*
 * Builds signed test releases. Two key pairs are each generated on first use and kept for the
 * whole program, and a counter hands out rising serials. A support file describes an archive by
 * size, byte sum and hash and is signed with a chosen key. A release zips the given members and
 * signs them with the release key.
 */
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
  // A function-local static is generated only on the first call; each later call returns the same
  // pair.
  static const KeyPair key = NewKeyPair();
  return key;
}

const KeyPair& OtherKey() {
  static const KeyPair key = NewKeyPair();
  return key;
}

std::uint64_t NextSerial() {
  static std::uint64_t serial = 1000;
  // Starts at 1000 and increments first, so the first call gives 1001, the next 1002.
  return ++serial;
}

Bytes SupportFor(const Bytes& archive, const std::string& text, const KeyPair& key, std::uint32_t sumOffset,
                 std::uint64_t serial) {
  SupportFile support;
  support.Serial = serial;
  support.ExpectedSize = static_cast<std::int32_t>(archive.size());
  // A non-zero sumOffset makes a support file whose sum disagrees with the archive while its
  // signature stays valid.
  support.ExpectedSum = ByteSum(archive) + sumOffset;
  support.Text = text;
  support.Hash = HashBytes(archive);
  const auto bytes = WriteSupportFile(support, key.secretKey);
  // WriteSupportFile gives nothing when the text is too long for the file, as with 1024
  // characters.
  if (!bytes) throw std::runtime_error("support text does not fit");
  return *bytes;
}

std::uint64_t SupportSerial(const Bytes& supportFile) {
  std::uint64_t serial = 0;
  // The eight serial bytes are little-endian: the byte at offset+7 is shifted in first and ends up
  // highest, so 08 07 06 05 04 03 02 01 gives 0x0102030405060708.
  for (int i = 7; i >= 0; --i) serial = serial << 8 | supportFile.at(kSupportSerialOffset + i);
  return serial;
}

Release MakeRelease(const std::vector<std::pair<std::string, std::string>>& members, const std::string& text,
                    std::uint64_t serial) {
  ZipWriter writer;
  for (const auto& [name, data] : members) writer.AddDeflated(name, ToBytes(data));
  Release release;
  release.archive = writer.Build();
  release.supportFile = SupportFor(release.archive, text, ReleaseKey(), 0, serial);
  return release;
}

}  // namespace kv::test
