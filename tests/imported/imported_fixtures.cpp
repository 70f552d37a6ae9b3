#include "tests/imported/imported_fixtures.h"

#include <stdexcept>

#include "imported/digest/multi_digest.h"

namespace kv::test {

ByteVector FromHex(std::string_view hex) {
  ByteVector bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

ByteVector BytesOf(std::string_view text) { return ByteVector(text.begin(), text.end()); }

ByteVector Hash(DigestType type, const ByteVector& bytes) {
  const auto digest = DigestOf(type, bytes);
  return ByteVector(digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(DigestLength(type)));
}

namespace {

void Put(ByteVector& bytes, std::size_t at, std::uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ByteVector MakePe(const PeSpec& spec) {
  ByteVector bytes(spec.fileSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  const std::size_t optionalSize = spec.pe32Plus ? 0xF0 : 0xE0;
  const std::size_t headerEnd = spec.peOffset + 24 + optionalSize + 40 * spec.sections.size();
  std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(headerEnd, bytes.size())), 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, spec.peOffset, 4);
  Put(bytes, spec.peOffset, 0x00004550, 4);
  const std::size_t fileHeader = spec.peOffset + 4;
  Put(bytes, fileHeader, spec.pe32Plus ? 0x8664 : 0x14c, 2);
  Put(bytes, fileHeader + 2, static_cast<std::uint32_t>(spec.sections.size()), 2);
  Put(bytes, fileHeader + 16, static_cast<std::uint32_t>(optionalSize), 2);
  const std::size_t optional = fileHeader + 20;
  Put(bytes, optional, spec.pe32Plus ? 0x20b : 0x10b, 2);
  Put(bytes, optional + 16, spec.entryRva, 4);
  Put(bytes, optional + 60, spec.headersSize, 4);
  std::size_t at = optional + optionalSize;
  for (const PeSectionSpec& section : spec.sections) {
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

static BodyElement Choice(BodyElement::Kind kind, std::vector<std::string_view> hexes) {
  BodyElement element;
  element.kind = kind;
  for (auto hex : hexes) element.alternatives.push_back(FromHex(hex));
  return element;
}

BodyElement OneOf(std::vector<std::string_view> hexes) { return Choice(BodyElement::Kind::OneOf, std::move(hexes)); }
BodyElement NoneOf(std::vector<std::string_view> hexes) { return Choice(BodyElement::Kind::NoneOf, std::move(hexes)); }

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
