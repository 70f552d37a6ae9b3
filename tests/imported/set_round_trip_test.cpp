// The builder writes, the reader maps: every kind of signature comes back as
// it went in, and what IgnoreName and the duplicates removed is counted.
#include <gtest/gtest.h>

#include "imported/set/imported_set.h"
#include "imported/set/imported_set_builder.h"
#include "tests/imported/imported_fixtures.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

// Writes the builder's set into the folder and loads it back under kImportedSetFileName; a write
// error or a load problem fails the expectation, and the loaded set, or null, is returned so the
// caller can assert on it.
std::unique_ptr<ImportedSet> WriteAndLoad(ImportedSetBuilder& builder, const ScratchFolder& folder,
                                          ImportedSetBuilder::WriteResult* result = nullptr) {
  auto written = builder.Write(folder.Folder());
  EXPECT_FALSE(written.error) << written.error.message();
  if (result) *result = written;
  std::error_code error;
  std::string problem;
  auto set = ImportedSet::Load(folder / std::string(kImportedSetFileName), error, problem);
  EXPECT_TRUE(set) << problem;
  return set;
}

TEST(ImportedSetRoundTrip, HashesOfEveryKindTypeAndSize) {
  ScratchFolder folder("imported");
  ImportedSetBuilder builder;
  const ByteVector a = BytesOf("first file"), b = BytesOf("second"), c = BytesOf("third one"), d = BytesOf("four");
  builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, a), a.size(), "Test.A", 1);
  builder.AddFileHash(DigestType::Sha256, Hash(DigestType::Sha256, b), b.size(), "Test.B", 1);
  builder.AddFileHash(DigestType::Sha1, Hash(DigestType::Sha1, c), kAnySize, "Test.C", 2);
  builder.AddSectionHash(DigestType::Md5, Hash(DigestType::Md5, d), d.size(), "Test.D", 3);
  builder.AddAllowedHash(DigestType::Sha256, Hash(DigestType::Sha256, a), a.size());
  // Many hashes of one size under one name: the binary search over records.
  for (int i = 0; i < 1000; ++i)
    builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, BytesOf(std::to_string(i))), 77, "Test.Many", 1);
  builder.SetSource({1766000000, {"/var/lib/clamav/main.cvd (version 62)", "daily.cld"}});
  auto set = WriteAndLoad(builder, folder);
  ASSERT_TRUE(set);

  EXPECT_EQ(set->FindFileHash(DigestType::Md5, a.size(), Hash(DigestType::Md5, a)), "Test.A");
  // The size is part of the key: the same MD5 under a size one byte larger finds nothing, and the
  // next line shows the type is part of it too.
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, a.size() + 1, Hash(DigestType::Md5, a)), "");
  EXPECT_EQ(set->FindFileHash(DigestType::Sha1, a.size(), Hash(DigestType::Sha1, a)), "");
  EXPECT_EQ(set->FindFileHash(DigestType::Sha256, b.size(), Hash(DigestType::Sha256, b)), "Test.B");
  // Test.C was added with kAnySize, so any size finds it, 12345 included.
  EXPECT_EQ(set->FindFileHash(DigestType::Sha1, 12345, Hash(DigestType::Sha1, c)), "Test.C");  // any size
  EXPECT_EQ(set->FindSectionHash(DigestType::Md5, d.size(), Hash(DigestType::Md5, d)), "Test.D");
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, d.size(), Hash(DigestType::Md5, d)), "");  // a section is no file
  EXPECT_TRUE(set->IsAllowed(DigestType::Sha256, a.size(), Hash(DigestType::Sha256, a)));
  EXPECT_FALSE(set->IsAllowed(DigestType::Sha256, b.size(), Hash(DigestType::Sha256, b)));
  for (int i = 0; i < 1000; i += 37)
    EXPECT_EQ(set->FindFileHash(DigestType::Md5, 77, Hash(DigestType::Md5, BytesOf(std::to_string(i)))), "Test.Many");
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, 77, Hash(DigestType::Md5, BytesOf("none"))), "");
  // A digest of the wrong length finds nothing.
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, a.size(), FromHex("00")), "");

  // Only the types present for a size, plus the any-size ones.
  const DigestTypes sha1 = DigestBit(DigestType::Sha1);
  // a is 10 bytes: MD5 comes from Test.A and SHA-1 from the any-size Test.C; a's SHA-256 is only
  // on the allow-list, which is a separate table.
  EXPECT_EQ(set->FileDigestTypes(a.size()), DigestBit(DigestType::Md5) | sha1);
  EXPECT_EQ(set->FileDigestTypes(b.size()), DigestBit(DigestType::Sha256) | sha1);
  // No file hash has size 999, so only the any-size SHA-1 is left.
  EXPECT_EQ(set->FileDigestTypes(999), sha1);
  EXPECT_EQ(set->AllowedDigestTypes(a.size()), DigestBit(DigestType::Sha256));
  EXPECT_EQ(set->AllowedDigestTypes(b.size()), 0);
  EXPECT_TRUE(set->HasSectionHashes());
  EXPECT_EQ(set->SectionDigestTypes(d.size()), DigestBit(DigestType::Md5));
  EXPECT_EQ(set->SectionDigestTypes(d.size() + 1), 0);
  // No bodies were added, so no anchor bit is set.
  EXPECT_EQ(set->BodyAnchors(), 0);

  // Test.A, Test.B and Test.C plus the 1000 Test.Many hashes; the section and allowed hashes are
  // counted apart.
  EXPECT_EQ(set->Counts().fileHashes, 1003u);
  EXPECT_EQ(set->Counts().sectionHashes, 1u);
  EXPECT_EQ(set->Counts().allowedHashes, 1u);
  EXPECT_EQ(set->Counts().bodies, 0u);
  EXPECT_EQ(set->Source().importTime, 1766000000);
  EXPECT_EQ(set->Source().origins, (std::vector<std::string>{"/var/lib/clamav/main.cvd (version 62)", "daily.cld"}));
}

TEST(ImportedSetRoundTrip, IgnoredNamesAndDuplicatesAreCountedByOrigin) {
  ScratchFolder folder("imported");
  ImportedSetBuilder builder;
  const ByteVector a = BytesOf("a"), b = BytesOf("b");
  builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, a), 1, "Keep", 1);
  builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, a), 1, "Keep", 2);  // duplicate
  builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, b), 1, "Drop", 1);
  builder.IgnoreName("Drop");  // after some were added
  builder.AddSectionHash(DigestType::Sha1, Hash(DigestType::Sha1, b), 1, "Drop", 3);  // and after
  builder.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Drop", 4);
  builder.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body", 4);
  builder.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body", 5);  // duplicate
  builder.IgnoreName("Never added");
  ImportedSetBuilder::WriteResult result;
  auto set = WriteAndLoad(builder, folder, &result);
  ASSERT_TRUE(set);
  // Each entry removed under an ignored name counts against its own origin, whether it came before
  // or after IgnoreName: the file hash at 1, the section hash at 3 and the body at 4; a name that
  // was never added counts nothing.
  EXPECT_EQ(result.ignored, (std::map<std::uint16_t, std::uint64_t>{{1, 1}, {3, 1}, {4, 1}}));
  // The later copy of an identical entry is the one counted, under its origin: the second Keep at
  // 2 and the second Body at 5.
  EXPECT_EQ(result.duplicates, (std::map<std::uint16_t, std::uint64_t>{{2, 1}, {5, 1}}));
  EXPECT_EQ(set->Counts().fileHashes, 1u);
  EXPECT_EQ(set->Counts().sectionHashes, 0u);
  EXPECT_EQ(set->Counts().bodies, 1u);
  // b's hash belonged only to the ignored name, so it is gone from the set.
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, 1, Hash(DigestType::Md5, b)), "");
  EXPECT_FALSE(set->HasSectionHashes());
}

// A window set of one head, entry and tail, each `size` bytes of a pattern.
struct Windows {
  // Keeps the window bytes together with the BodyWindows view that is filled from them.
  ByteVector head, entry, tail;
  BodyWindows view;
};

// Every byte depends only on its absolute offset (at * 13 + at / 256, cut to 8 bits), so a
// signature made with PatternHex matches only where a window puts that offset; for example offset
// 300 holds 3901 mod 256 = 0x3d.
Windows MakeWindows(std::uint64_t fileSize, std::uint64_t entryPoint) {
  Windows w;
  auto pattern = [](std::uint64_t from, std::uint64_t to) {
    ByteVector bytes;
    for (std::uint64_t at = from; at < to; ++at) bytes.push_back(static_cast<std::uint8_t>(at * 13 + at / 256));
    return bytes;
  };
  w.head = pattern(0, std::min<std::uint64_t>(fileSize, kBodyWindowSize));
  // An entry point closer to the start than one window length starts its window at 0, which keeps
  // the unsigned subtraction from wrapping.
  const std::uint64_t entryFrom = entryPoint > kBodyWindowSize ? entryPoint - kBodyWindowSize : 0;
  w.entry = pattern(entryFrom, std::min<std::uint64_t>(fileSize, entryPoint + kBodyWindowSize));
  const std::uint64_t tailFrom = fileSize > kBodyWindowSize ? fileSize - kBodyWindowSize : 0;
  w.tail = pattern(tailFrom, fileSize);
  w.view.fileSize = fileSize;
  // Set to true so that PE-only bodies can match until the test clears it.
  w.view.portableExecutable = true;
  w.view.head = w.head;
  w.view.entry = w.entry;
  w.view.entryWindowOffset = entryFrom;
  w.view.entryPoint = entryPoint;
  w.view.tail = w.tail;
  w.view.tailWindowOffset = tailFrom;
  return w;
}

// The pattern's bytes at [from, from + count), as hex.
std::string PatternHex(std::uint64_t from, std::size_t count) {
  // Repeats MakeWindows' byte formula, so the hex placed in a signature equals the window bytes at
  // those offsets; offsets 0 and 1 give "00" and "0d".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (std::uint64_t at = from; at < from + count; ++at) {
    const auto byte = static_cast<std::uint8_t>(at * 13 + at / 256);
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

TEST(ImportedSetRoundTrip, BodiesOfEveryAnchorAndElement) {
  // Each body takes its bytes from PatternHex at the offset its anchor points to in this
  // 20000-byte file with entry 9000; for example End.Last reads offset 20000 - 4 = 19996.
  const std::uint64_t size = 20000, entry = 9000;
  const struct {
    const char* name;
    BodySignature signature;
  } bodies[] = {
      {"Head.Bytes", Body(BodyAnchor::Head, 100, {Bytes(PatternHex(100, 6))})},
      {"Head.Shifted", Body(BodyAnchor::Head, 300, {Bytes(PatternHex(310, 3))}, 20)},
      {"Entry.Before", Body(BodyAnchor::EntryPoint, -50, {Bytes(PatternHex(entry - 50, 2)), Gap(3, 9), Bytes(PatternHex(entry - 40, 2))})},
      {"Entry.Masked", Body(BodyAnchor::EntryPoint, 0, {Bytes(PatternHex(entry, 2)), Masked("00", "00"), Masked(PatternHex(entry + 3, 2), "f0ff")})},
      {"Entry.OneOf", Body(BodyAnchor::EntryPoint, 10, {Bytes(PatternHex(entry + 10, 3)), OneOf({"00", PatternHex(entry + 13, 1)})})},
      {"Entry.NoneOf", Body(BodyAnchor::EntryPoint, 20, {Bytes(PatternHex(entry + 20, 3)), NoneOf({"0000", "1111"})})},
      {"End.Last", Body(BodyAnchor::EndOfFile, 4, {Bytes(PatternHex(size - 4, 4))})},
      {"End.Unbounded", Body(BodyAnchor::EndOfFile, 3000, {Bytes(PatternHex(size - 3000, 2)), Gap(0, kUnboundedGap), Bytes(PatternHex(size - 1, 1))})},
      {"Pe.Only", Body(BodyAnchor::Head, 200, {Bytes(PatternHex(200, 4))}, 0, BodyTarget::PortableExecutable)},
  };
  for (const auto& body : bodies) {
    // A refused signature could not show matching, so the loop stops there and prints the reason.
    ASSERT_FALSE(BodyRefusal(body.signature)) << body.name << ": " << *BodyRefusal(body.signature);
    // A fresh folder and builder for each body, so the set holds only that body and the decoy.
    ScratchFolder folder("imported");
    ImportedSetBuilder builder;
    builder.AddBody(body.signature, body.name, 1);
    // A decoy of the same key in every anchor's table, which must not match.
    builder.AddBody(Body(BodyAnchor::Head, 0, {Bytes("fefefefe")}), "Decoy", 1);
    auto set = WriteAndLoad(builder, folder);
    ASSERT_TRUE(set);
    // Both bodies are kept because their names differ.
    EXPECT_EQ(set->Counts().bodies, 2u);
    Windows windows = MakeWindows(size, entry);
    EXPECT_EQ(set->MatchBodies(windows.view), body.name);
    // The same file one byte longer moves the end and nothing else.
    Windows longer = MakeWindows(size + 1, entry);
    // In the file one byte longer, the end anchor now points one offset later, where the pattern
    // holds other bytes, so only end-anchored bodies stop matching.
    const bool endAnchored = body.signature.anchor == BodyAnchor::EndOfFile;
    EXPECT_EQ(set->MatchBodies(longer.view), endAnchored ? "" : body.name) << body.name;
    // Without an entry point, or not a PE file.
    windows.view.entry = {};
    const bool entryAnchored = body.signature.anchor == BodyAnchor::EntryPoint;
    EXPECT_EQ(set->MatchBodies(windows.view), entryAnchored ? "" : body.name) << body.name;
    // This builds on the emptied entry window, so entry-anchored bodies still fail, and now
    // PE-only bodies fail as well.
    windows.view.portableExecutable = false;
    const bool peOnly = body.signature.target == BodyTarget::PortableExecutable;
    EXPECT_EQ(set->MatchBodies(windows.view), entryAnchored || peOnly ? "" : body.name) << body.name;
  }
}

}  // namespace
}  // namespace kv::test
