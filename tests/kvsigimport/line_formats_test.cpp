// The hash, ignore and .ndb line formats: what each line becomes, and the
// reason every line that is not taken is counted under.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tools/kvsig/clamav/hash_line.h"
#include "tools/kvsig/clamav/ignore_line.h"
#include "tools/kvsig/clamav/ndb_line.h"

namespace kv::clamav {
namespace {

// Digests of 32, 40 and 64 hex digits, the lengths for MD5, SHA-1 and SHA-256.
const std::string kMd5 = "44d88612fea8a8f36de82e1278abb02f";
const std::string kSha1 = "3395856ce81f2b7382dee72602f798b642f14140";
const std::string kSha256 = "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f";

// Prints the parsed digest back as lowercase hex, high nibble first, over DigestLength(line.type)
// bytes. For example, byte 0x4d gives "4d", so uppercase input compares equal to the lowercase
// constants.
std::string Hex(const HashLine& line) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < DigestLength(line.type); ++i) {
    text += kDigits[line.digest[i] >> 4];
    text += kDigits[line.digest[i] & 15];
  }
  return text;
}

TEST(HashLines, WellFormedLinesGiveTypeDigestSizeAndName) {
  struct Case {
    std::string line;
    HashLayout layout;
    DigestType type;
    std::string digest;
    std::uint64_t size;
  };
  // HashFirst lines read hash:size:name, and SizeFirst lines read size:hash:name. The type follows
  // the digest's length. "*" gives kAnySize, and the cases that use it also carry a level. The
  // largest size is one below the any-size value, which is refused among the malformed cases.
  const Case kCases[] = {
      {kMd5 + ":68:Eicar-Test", HashLayout::HashFirst, DigestType::Md5, kMd5, 68},
      {"44D88612FEA8A8F36DE82E1278ABB02F:68:Eicar-Test", HashLayout::HashFirst, DigestType::Md5, kMd5, 68},
      {kSha1 + ":68:Eicar-Test:73", HashLayout::HashFirst, DigestType::Sha1, kSha1, 68},
      {kSha256 + ":*:Eicar-Test:73", HashLayout::HashFirst, DigestType::Sha256, kSha256, kAnySize},
      {kSha256 + ":*:Eicar-Test:73:255", HashLayout::HashFirst, DigestType::Sha256, kSha256, kAnySize},
      {"4096:" + kMd5 + ":Eicar-Test", HashLayout::SizeFirst, DigestType::Md5, kMd5, 4096},
      {"*:" + kSha256 + ":Eicar-Test:80", HashLayout::SizeFirst, DigestType::Sha256, kSha256, kAnySize},
      {kMd5 + ":18446744073709551614:Eicar-Test", HashLayout::HashFirst, DigestType::Md5, kMd5,
       18446744073709551614u},
  };
  for (const Case& c : kCases) {
    // The result is either a HashLine or the SkipReason the line is counted under.
    const auto parsed = ParseHashLine(c.line, c.layout);
    ASSERT_TRUE(std::holds_alternative<HashLine>(parsed)) << c.line;
    const HashLine& line = std::get<HashLine>(parsed);
    EXPECT_EQ(line.type, c.type) << c.line;
    EXPECT_EQ(Hex(line), c.digest) << c.line;
    EXPECT_EQ(line.size, c.size) << c.line;
    EXPECT_EQ(line.name, "Eicar-Test") << c.line;
  }
}

TEST(HashLines, MalformedLinesAreSkippedByReason) {
  // 10,003 fields in all: the count must end in TooManyFields however long the line grows.
  std::string manyFields = kMd5 + ":68:Name";
  for (int i = 0; i < 10000; ++i) manyFields += ":1";
  struct Case {
    std::string line;
    SkipReason reason;
  };
  // ":68:Name" is a hash-length skip, not a missing field, because the empty first field still
  // counts as a field. Six fields are too many, while five are accepted above. With "*", level 72
  // is treated as no level, while 73 passes. A trailing empty level field is a bad level. An empty
  // name or a control character in the name is a bad name.
  const Case kCases[] = {
      {"", SkipReason::EmptyLine},
      {kMd5 + ":68", SkipReason::MissingField},
      {kMd5, SkipReason::MissingField},
      {manyFields, SkipReason::TooManyFields},
      {kMd5 + ":68:Name:73:80:90", SkipReason::TooManyFields},
      {kMd5.substr(1) + ":68:Name", SkipReason::HashLength},
      {kMd5 + "0:68:Name", SkipReason::HashLength},
      {":68:Name", SkipReason::HashLength},
      {"44d88612fea8a8f36de82e1278abb0zz:68:Name", SkipReason::HashDigit},
      {kMd5 + ":-1:Name", SkipReason::BadSize},
      {kMd5 + ":6 8:Name", SkipReason::BadSize},
      {kMd5 + "::Name", SkipReason::BadSize},
      {kMd5 + ":18446744073709551616:Name", SkipReason::BadSize},
      {kMd5 + ":18446744073709551615:Name", SkipReason::BadSize},  // the any-size value itself
      {kMd5 + ":*:Name", SkipReason::AnySizeWithoutLevel},
      {kMd5 + ":*:Name:72", SkipReason::AnySizeWithoutLevel},
      {kMd5 + ":68:Name:x", SkipReason::BadLevel},
      {kMd5 + ":68:Name:73:", SkipReason::BadLevel},
      {kMd5 + ":68:", SkipReason::BadName},
      {kMd5 + ":68:Bad\x1bName", SkipReason::BadName},
  };
  for (const Case& c : kCases) {
    const auto parsed = ParseHashLine(c.line, HashLayout::HashFirst);
    // The line is cut to 80 characters so the 10,000-field case does not flood the log.
    ASSERT_TRUE(std::holds_alternative<SkipReason>(parsed)) << c.line.substr(0, 80);
    // Comparing the texts makes a failure print readable reason names.
    EXPECT_EQ(SkipReasonText(std::get<SkipReason>(parsed)), SkipReasonText(c.reason)) << c.line.substr(0, 80);
  }
  // The section layout reads its size from the first field.
  EXPECT_EQ(std::get<SkipReason>(ParseHashLine("x:" + kMd5 + ":Name", HashLayout::SizeFirst)), SkipReason::BadSize);
  // Here both the size field and the hash field are wrong, yet HashLength is reported: "68" is
  // judged as the hash before the first field is read as a size.
  EXPECT_EQ(std::get<SkipReason>(ParseHashLine(kMd5 + ":68:Name", HashLayout::SizeFirst)), SkipReason::HashLength);
}

// Returns the name alone, a view into the line, whether or not a second field is present.
TEST(IgnoreLines, ANameWithOrWithoutTheLineHash) {
  EXPECT_EQ(std::get<std::string_view>(ParseIgnoreLine("Eicar-Test-Signature")), "Eicar-Test-Signature");
  EXPECT_EQ(std::get<std::string_view>(ParseIgnoreLine("Eicar-Test-Signature:bc356bae4c42f19a3de16e333ba3569c")),
            "Eicar-Test-Signature");
  // When a second field is present it must be 32 hex digits; 8 digits fail on length, and a
  // non-hex digit fails on digits.
  EXPECT_EQ(std::get<SkipReason>(ParseIgnoreLine("Name:bc356bae")), SkipReason::HashLength);
  EXPECT_EQ(std::get<SkipReason>(ParseIgnoreLine("Name:zc356bae4c42f19a3de16e333ba3569c")), SkipReason::HashDigit);
  // More than two fields, an empty name and an empty line are each a skip with their own reason.
  EXPECT_EQ(std::get<SkipReason>(ParseIgnoreLine("Name:a:b")), SkipReason::TooManyFields);
  EXPECT_EQ(std::get<SkipReason>(ParseIgnoreLine(":bc356bae4c42f19a3de16e333ba3569c")), SkipReason::BadName);
  EXPECT_EQ(std::get<SkipReason>(ParseIgnoreLine("")), SkipReason::EmptyLine);
}

// A plain number anchors at the head, and ",n" adds a shift of n. "EP+" and "EP-" give a signed
// offset from the entry point. "EOF-100" is stored as a positive 100 with the end-of-file anchor.
TEST(NdbLines, OffsetsBecomeAnchorsOffsetsAndShifts) {
  struct Case {
    std::string offset;
    BodyAnchor anchor;
    std::int64_t offsetValue;
    std::uint32_t shift;
  };
  const Case kCases[] = {
      {"0", BodyAnchor::Head, 0, 0},
      {"12", BodyAnchor::Head, 12, 0},
      {"12,30", BodyAnchor::Head, 12, 30},
      {"EP+0", BodyAnchor::EntryPoint, 0, 0},
      {"EP+16", BodyAnchor::EntryPoint, 16, 0},
      {"EP-16", BodyAnchor::EntryPoint, -16, 0},
      {"EP-16,8", BodyAnchor::EntryPoint, -16, 8},
      {"EOF-100", BodyAnchor::EndOfFile, 100, 0},
      {"EOF-100,20", BodyAnchor::EndOfFile, 100, 20},
  };
  for (const Case& c : kCases) {
    // Every offset is tried with target 0, which becomes AnyFile, and target 1, which becomes
    // PortableExecutable.
    for (const char* target : {"0", "1"}) {
      const std::string line = std::string("Test.Sig:") + target + ":" + c.offset + ":4142434445";
      const auto parsed = ParseNdbLine(line);
      ASSERT_TRUE(std::holds_alternative<NdbLine>(parsed)) << line;
      const NdbLine& ndb = std::get<NdbLine>(parsed);
      EXPECT_EQ(ndb.name, "Test.Sig");
      EXPECT_EQ(ndb.signature.target, target[0] == '0' ? BodyTarget::AnyFile : BodyTarget::PortableExecutable);
      EXPECT_EQ(ndb.signature.anchor, c.anchor) << line;
      EXPECT_EQ(ndb.signature.offset, c.offsetValue) << line;
      EXPECT_EQ(ndb.signature.shift, c.shift) << line;
      ASSERT_EQ(ndb.signature.elements.size(), 1u);
      // The hex "4142434445" is one element holding the five bytes 0x41 to 0x45.
      EXPECT_EQ(ndb.signature.elements[0].values, (std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x44, 0x45}));
    }
  }
}

TEST(NdbLines, WhatCannotBeAppliedIsSkippedByReason) {
  // 10,004 fields, most of them empty, which must still end in TooManyFields.
  std::string manyFields = "Name:0:0:4142";
  for (int i = 0; i < 10000; ++i) manyFields += ":";
  struct Case {
    std::string line;
    SkipReason reason;
  };
  // Seven fields are too many. Target "x" or an empty target is malformed, while 2 and 6 parse but
  // are a different target type. "*" and the S, SE and SL forms are skipped under their own
  // reasons. Only "EOF-" is taken at the end of the file. A shift of 4294967296 overflows the
  // 32-bit shift. Text after an empty level field is a modifier. "(B)" is a character class.
  const Case kCases[] = {
      {"Name:0:0", SkipReason::MissingField},
      {manyFields, SkipReason::TooManyFields},
      {"Name:0:0:4142:51:255:1", SkipReason::TooManyFields},
      {":0:0:4142", SkipReason::BadName},
      {"Name:x:0:4142", SkipReason::BadTargetType},
      {"Name::0:4142", SkipReason::BadTargetType},
      {"Name:2:0:4142", SkipReason::OtherTargetType},
      {"Name:6:EP+0:4142", SkipReason::OtherTargetType},
      {"Name:0:*:4142", SkipReason::AnyOffset},
      {"Name:1:S0+4:4142", SkipReason::SectionOffset},
      {"Name:1:SE1:4142", SkipReason::SectionOffset},
      {"Name:1:SL+0:4142", SkipReason::SectionOffset},
      {"Name:0:EOF+4:4142", SkipReason::BadOffset},
      {"Name:0:EP*4:4142", SkipReason::BadOffset},
      {"Name:0:4,:4142", SkipReason::BadOffset},
      {"Name:0:4,x:4142", SkipReason::BadOffset},
      {"Name:0:4,4294967296:4142", SkipReason::BadOffset},
      {"Name:0::4142", SkipReason::BadOffset},
      {"Name:0:0:4142::i", SkipReason::Modifier},
      {"Name:0:0:4142::wa", SkipReason::Modifier},
      {"Name:0:0:4142:x", SkipReason::BadLevel},
      {"Name:0:0:4142:51:x", SkipReason::BadLevel},
      {"Name:0:0:4142(B)", SkipReason::CharacterClass},
      {"Name:0:0:", SkipReason::BadHex},
  };
  for (const Case& c : kCases) {
    const auto parsed = ParseNdbLine(c.line);
    // Unlike ParseHashLine, a skip here comes wrapped in NdbSkip, which also has room for a
    // refusal text.
    ASSERT_TRUE(std::holds_alternative<NdbSkip>(parsed)) << c.line.substr(0, 80);
    EXPECT_EQ(SkipReasonText(std::get<NdbSkip>(parsed).reason), SkipReasonText(c.reason)) << c.line.substr(0, 80);
  }
}

TEST(NdbLines, TheMatchersRefusalIsASkipWithItsText) {
  // Far beyond the head's window: no match could ever be read.
  const auto parsed = ParseNdbLine("Name:0:1000000:41424344");
  // The line is well formed; Refused is the reason when the matcher rejects it afterwards, and its
  // own explanation is kept in refusal.
  ASSERT_TRUE(std::holds_alternative<NdbSkip>(parsed));
  EXPECT_EQ(std::get<NdbSkip>(parsed).reason, SkipReason::Refused);
  EXPECT_FALSE(std::get<NdbSkip>(parsed).refusal.empty());
}

TEST(NdbLines, LevelsAreAcceptedAndNotApplied) {
  // A fifth and a sixth level field still parse to an NdbLine.
  EXPECT_TRUE(std::holds_alternative<NdbLine>(ParseNdbLine("Name:0:0:41424344:51")));
  EXPECT_TRUE(std::holds_alternative<NdbLine>(ParseNdbLine("Name:1:EP+0:41424344:51:255")));
}

}  // namespace
}  // namespace kv::clamav
