#pragma once
// Fixtures of the imported layer's tests, made by code: small PE files,
// digests given in hex, body elements in a few words.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imported/body/body_signature.h"
#include "imported/digest/digest_type.h"

namespace kv::test {

using ByteVector = std::vector<std::uint8_t>;

ByteVector FromHex(std::string_view hex);
ByteVector BytesOf(std::string_view text);
// A hash of `bytes` as the builder takes it.
ByteVector Hash(DigestType type, const ByteVector& bytes);

struct PeSectionShape {
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
};

struct PeShape {
  bool pe32Plus = false;
  std::uint32_t peOffset = 0x80;
  std::uint32_t entryRva = 0;
  std::uint32_t headersSize = 0x200;
  std::vector<PeSectionShape> sections;
  std::size_t fileSize = 0x1000;
};

// A PE file's bytes: MZ and PE headers as the shape says, the rest of the file
// filled with a pattern that differs from offset to offset.
ByteVector MakePe(const PeShape& shape);

BodyElement Bytes(std::string_view hex);
BodyElement Masked(std::string_view valuesHex, std::string_view masksHex);
BodyElement OneOf(std::vector<std::string_view> hexes);
BodyElement NoneOf(std::vector<std::string_view> hexes);
BodyElement Gap(std::uint32_t least, std::uint32_t most);

BodySignature Body(BodyAnchor anchor, std::int64_t offset, std::vector<BodyElement> elements,
                   std::uint32_t shift = 0, BodyTarget target = BodyTarget::AnyFile);

}  // namespace kv::test
