// The hashes against published test vectors, and the PE layout against
// headers built by code, sound and hostile.
#include <gtest/gtest.h>

#include "imported/digest/multi_digest.h"
#include "imported/pe/pe_layout.h"
#include "tests/imported/imported_fixtures.h"

namespace kv::test {
namespace {

// "abc" is fed as "a", an empty piece and "bc". An empty Update must leave every digest unchanged,
// and the one-shot Hash must agree with the pieced result.
TEST(MultiDigest, KnownVectorsInOnePassAndInPieces) {
  const struct {
    DigestType type;
    const char* abc;
  } cases[] = {
      {DigestType::Md5, "900150983cd24fb0d6963f7d28e17f72"},
      {DigestType::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {DigestType::Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  MultiDigest all;
  all.Start(DigestBit(DigestType::Md5) | DigestBit(DigestType::Sha1) | DigestBit(DigestType::Sha256));
  all.Update(BytesOf("a"));
  all.Update({});
  all.Update(BytesOf("bc"));
  all.Finish();
  for (const auto& c : cases) {
    const auto result = all.Result(c.type);
    EXPECT_EQ(ByteVector(result.begin(), result.end()), FromHex(c.abc));
    EXPECT_EQ(Hash(c.type, BytesOf("abc")), FromHex(c.abc));
  }
  // Started again for one type only: the others give nothing.
  all.Start(DigestBit(DigestType::Md5));
  // Finish with no Update gives MD5 of empty input. SHA-1 was not started this time, so its result
  // comes back empty.
  all.Finish();
  EXPECT_EQ(ByteVector(all.Result(DigestType::Md5).begin(), all.Result(DigestType::Md5).end()),
            FromHex("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_TRUE(all.Result(DigestType::Sha1).empty());
}

// Both sections: VA 0x1000 size 0x800 at raw 0x400 (0x600 bytes), and VA 0x2000 at raw 0xA00. The
// RVA 0x1010 maps to 0x1010 - 0x1000 + 0x400 = 0x410. The RVA 0x1700 is inside the first section's
// virtual size but past its raw end at RVA 0x1600, so it has no file offset. The RVA 0x100 lies
// below every section and maps to itself.
TEST(PeLayout, EntryPointThroughItsSectionOrTheHeaders) {
  PeShape shape;
  shape.sections = {{0x1000, 0x800, 0x400, 0x600}, {0x2000, 0x100, 0xA00, 0x200}};
  shape.fileSize = 0xC00;
  const struct {
    bool pe32Plus;
    std::uint32_t entryRva;
    std::optional<std::uint64_t> entryOffset;
  } cases[] = {
      {false, 0x1010, 0x410},         // in the first section
      {true, 0x2004, 0xA04},          // in the second, PE32+
      {false, 0x100, 0x100},          // in the headers
      {false, 0x1700, std::nullopt},  // in the first section's zero fill
      {false, 0x9000, std::nullopt},  // nowhere
  };
  for (const auto& c : cases) {
    shape.pe32Plus = c.pe32Plus;
    shape.entryRva = c.entryRva;
    const auto layout = ReadPeLayout(MakePe(shape));
    ASSERT_TRUE(layout) << std::hex << c.entryRva;
    EXPECT_EQ(layout->pe32Plus, c.pe32Plus);
    EXPECT_EQ(layout->entryPoint, c.entryOffset) << std::hex << c.entryRva;
    ASSERT_EQ(layout->sections.size(), 2u);
    EXPECT_EQ(layout->sections[1].rawOffset, 0xA00u);
    EXPECT_EQ(layout->sections[1].rawSize, 0x200u);
  }
}

TEST(PeLayout, HostileOrForeignHeadsAreNoPe) {
  PeShape shape;
  shape.sections = {{0x1000, 0x100, 0x400, 0x100}};
  const ByteVector sound = MakePe(shape);
  ASSERT_TRUE(ReadPeLayout(sound));

  // Overwrites width bytes at `at` with value, least significant byte first.
  auto damaged = [&](std::size_t at, std::uint32_t value, unsigned width) {
    ByteVector bytes = sound;
    for (unsigned i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
  };
  const struct {
    const char* what;
    ByteVector bytes;
  } cases[] = {
      {"empty", {}},
      {"MZ only", BytesOf("MZ")},
      {"no MZ", damaged(0, 0x4D5A, 2)},
      {"e_lfanew past the end", damaged(0x3C, 0xFFFFFFF0, 4)},
      {"e_lfanew at the last bytes", damaged(0x3C, static_cast<std::uint32_t>(sound.size() - 2), 4)},
      {"no PE signature", damaged(0x80, 0x00004551, 4)},
      {"unknown optional magic", damaged(0x80 + 24, 0x107, 2)},
      {"too many sections", damaged(0x80 + 6, 97, 2)},
      {"section table past the bytes", damaged(0x80 + 20, 0xFFFF, 2)},
      {"cut inside the section table", ByteVector(sound.begin(), sound.begin() + 0x80 + 24 + 0xE0 + 20)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadPeLayout(c.bytes)) << c.what;

  // The biggest section count the loader takes, every field at its largest: no overflow.
  PeShape big;
  // Put writes through at(), so kMaxPeSections 40-byte entries must fit within the 0x2000-byte
  // file.
  big.sections.assign(kMaxPeSections, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  big.entryRva = 0xFFFFFFFE;
  big.headersSize = 0xFFFFFFFF;
  big.fileSize = 0x2000;
  const auto layout = ReadPeLayout(MakePe(big));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->sections.size(), kMaxPeSections);
  // 0xFFFFFFFF + 0xFFFFFFFF = 0x1FFFFFFFE, so the sum must be computed in 64 bits without
  // wrapping.
  EXPECT_EQ(layout->sections[0].rawOffset + layout->sections[0].rawSize, 0x1FFFFFFFEu);
}

}  // namespace
}  // namespace kv::test
