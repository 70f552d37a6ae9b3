/*
 * Builds test inputs in memory from short descriptions. Hex text becomes bytes, and digests are
 * cut to their type's length. A minimal PE image is written as a patterned fill with zeroed
 * headers, into which the MZ mark, e_lfanew, PE signature, file header, optional header and
 * section table are put little-endian at fixed offsets. Body elements and body signatures are made
 * from a few arguments each, without any validation, so the refusal tests can build malformed
 * signatures on purpose.
 */
#include "tests/imported/imported_fixtures.h"

#include <stdexcept>

#include "imported/digest/multi_digest.h"

namespace kv::test {

ByteVector FromHex(std::string_view hex) {
  ByteVector bytes;
  // Reads whole digit pairs only: an odd trailing digit is dropped, and empty text gives no bytes.
  // std::stoi throws if a pair does not start with a hex digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

ByteVector BytesOf(std::string_view text) { return ByteVector(text.begin(), text.end()); }

ByteVector Hash(DigestType type, const ByteVector& bytes) {
  const auto digest = DigestOf(type, bytes);
  // Only the first DigestLength(type) bytes of DigestOf's result are kept, which is the length the
  // builder and the tests compare.
  return ByteVector(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(DigestLength(type)));
}

namespace {

void Put(ByteVector& bytes, std::size_t at, std::uint32_t value, unsigned width) {
  // at() throws std::out_of_range instead of writing past the buffer.
  for (unsigned i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ByteVector MakePe(const PeShape& shape) {
  ByteVector bytes(shape.fileSize);
  // A position-dependent fill, so slices taken from different offsets hash differently and never
  // look like zeroed headers.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  const std::size_t optionalSize = shape.pe32Plus ? 0xF0 : 0xE0;
  // The header area ends after the signature and file header (24 bytes), the optional header and
  // 40 bytes per section. It is zeroed and clipped to the file's size, so fields MakePe does not
  // set read as 0.
  const std::size_t headerEnd = shape.peOffset + 24 + optionalSize + 40 * shape.sections.size();
  std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(headerEnd, bytes.size())), 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, shape.peOffset, 4);
  Put(bytes, shape.peOffset, 0x00004550, 4);
  const std::size_t fileHeader = shape.peOffset + 4;
  Put(bytes, fileHeader, shape.pe32Plus ? 0x8664 : 0x14c, 2);
  Put(bytes, fileHeader + 2, static_cast<std::uint32_t>(shape.sections.size()), 2);
  Put(bytes, fileHeader + 16, static_cast<std::uint32_t>(optionalSize), 2);
  const std::size_t optional = fileHeader + 20;
  Put(bytes, optional, shape.pe32Plus ? 0x20b : 0x10b, 2);
  // Optional header fields: the entry RVA at +16 and the headers size at +60.
  Put(bytes, optional + 16, shape.entryRva, 4);
  Put(bytes, optional + 60, shape.headersSize, 4);
  std::size_t at = optional + optionalSize;
  for (const PeSectionShape& section : shape.sections) {
    // Each 40-byte entry leaves its first 8 bytes (the name) zero.
    Put(bytes, at + 8, section.virtualSize, 4);
    Put(bytes, at + 12, section.virtualAddress, 4);
    Put(bytes, at + 16, section.rawSize, 4);
    Put(bytes, at + 20, section.rawOffset, 4);
    at += 40;
  }
  return bytes;
}

BodyElement Bytes(std::string_view hex) {
  BodyElement element;
  element.kind = BodyElement::Kind::Bytes;
  element.values = FromHex(hex);
  return element;
}

BodyElement Masked(std::string_view valuesHex, std::string_view masksHex) {
  BodyElement element;
  element.kind = BodyElement::Kind::Masked;
  element.values = FromHex(valuesHex);
  element.masks = FromHex(masksHex);
  return element;
}

// Each alternative is decoded on its own. An empty string gives an empty alternative, and an empty
// list gives none, both of which the refusal tests need.
static BodyElement Choice(BodyElement::Kind kind, std::vector<std::string_view> hexes) {
  BodyElement element;
  element.kind = kind;
  for (auto hex : hexes) element.alternatives.push_back(FromHex(hex));
  return element;
}

BodyElement OneOf(std::vector<std::string_view> hexes) { return Choice(BodyElement::Kind::OneOf, std::move(hexes)); }
BodyElement NoneOf(std::vector<std::string_view> hexes) { return Choice(BodyElement::Kind::NoneOf, std::move(hexes)); }

// least and most are stored as given, with no check that least does not exceed most, so a
// backwards gap can be built.
BodyElement Gap(std::uint32_t least, std::uint32_t most) {
  BodyElement element;
  element.kind = BodyElement::Kind::Gap;
  element.minGap = least;
  element.maxGap = most;
  return element;
}

BodySignature Body(BodyAnchor anchor, std::int64_t offset, std::vector<BodyElement> elements, std::uint32_t shift,
                   BodyTarget target) {
  BodySignature signature;
  signature.anchor = anchor;
  signature.offset = offset;
  signature.shift = shift;
  signature.target = target;
  signature.elements = std::move(elements);
  return signature;
}

}  // namespace kv::test
