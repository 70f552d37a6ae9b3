// The check of one file, and the same bytes as a stream: the verdict's order
// (allowed, whole-file hash, section hash, body) and the same verdicts both ways.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>

#include "imported/check/imported_check.h"
#include "imported/set/imported_set_builder.h"
#include "platform/files/file_reads.h"
#include "tests/imported/imported_fixtures.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

// A PE of 64 KiB: sections .text at 0x400 (0x3000 bytes, holding the entry
// point at file offset 0x1400) and .data at 0x8000 (0x2000 bytes).
ByteVector SamplePe() {
  // Section entries are {virtualAddress, virtualSize, rawOffset, rawSize}.
  PeShape shape;
  shape.sections = {{0x1000, 0x3000, 0x400, 0x3000}, {0x5000, 0x2000, 0x8000, 0x2000}};
  shape.entryRva = 0x2000;
  shape.fileSize = 0x10000;
  return MakePe(shape);
}
// Entry RVA 0x2000 lies in .text (VA 0x1000, raw 0x400), so its file offset is 0x2000 - 0x1000 +
// 0x400 = 0x1400.
constexpr std::uint64_t kSampleEntry = 0x1400;

// A PE of 2 KiB, shorter than the head a check reads: its one section runs
// past the file's end, and the entry point lies 0x100 bytes before the end.
ByteVector SmallPe() {
  PeShape shape;
  // Raw 0x400 + 0x600 ends at 0x A00, past the 0x800-byte file. Entry 0x1300 maps to 0x1300 -
  // 0x1000 + 0x400 = 0x700, which is 0x100 before the end.
  shape.sections = {{0x1000, 0x600, 0x400, 0x600}};
  shape.entryRva = 0x1300;
  shape.fileSize = 0x800;
  return MakePe(shape);
}

// There is no bounds check, so from + count must not exceed bytes.size().
ByteVector Slice(const ByteVector& bytes, std::size_t from, std::size_t count) {
  return ByteVector(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Lowercase hex, two digits per byte, so slices of a built file can be fed back through Bytes as
// signature runs.
std::string Hex(const ByteVector& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (auto byte : bytes) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// fill adds this case's entries to a fresh builder. allowed is the expected verdict's allowed
// flag.
struct Case {
  const char* what;
  ByteVector file;
  std::function<void(ImportedSetBuilder&)> fill;
  const char* name;  // expected finding, "" for none
  bool allowed = false;
};

// The text is 100000 'x' bytes plus a 13-byte line, far longer than the 4000-byte body windows the
// refusal tests pin. text1 and data are the raw bytes of .text and .data.
std::vector<Case> Cases() {
  const ByteVector pe = SamplePe();
  const ByteVector text = BytesOf(std::string(100000, 'x') + "end of text\r\n");
  const ByteVector small = BytesOf("tiny file");
  auto md5 = [](const ByteVector& b) { return Hash(DigestType::Md5, b); };
  auto sha256 = [](const ByteVector& b) { return Hash(DigestType::Sha256, b); };
  const ByteVector text1 = Slice(pe, 0x400, 0x3000), data = Slice(pe, 0x8000, 0x2000);
  return {
      {"nothing in the set", pe, [](ImportedSetBuilder&) {}, ""},
      {"whole-file MD5", pe, [=](ImportedSetBuilder& b) { b.AddFileHash(DigestType::Md5, md5(pe), pe.size(), "File.Md5", 1); }, "File.Md5"},
      {"whole-file SHA-256 of any size", text,
       [=](ImportedSetBuilder& b) { b.AddFileHash(DigestType::Sha256, sha256(text), kAnySize, "File.Any", 1); }, "File.Any"},
      {"whole-file hash of another size", small,
       [=](ImportedSetBuilder& b) { b.AddFileHash(DigestType::Md5, md5(small), small.size() + 1, "File.Size", 1); }, ""},
      {"section hash", pe, [=](ImportedSetBuilder& b) { b.AddSectionHash(DigestType::Md5, md5(data), data.size(), "Section.Data", 1); },
       "Section.Data"},
      {"section hash, SHA-1 of the entry's section", pe,
       [=](ImportedSetBuilder& b) { b.AddSectionHash(DigestType::Sha1, Hash(DigestType::Sha1, text1), text1.size(), "Section.Text", 1); },
       "Section.Text"},
      {"section hash of a non-PE file", text,
       [=](ImportedSetBuilder& b) { b.AddSectionHash(DigestType::Md5, md5(Slice(text, 0x400, 0x3000)), 0x3000, "Section.None", 1); }, ""},
      {"entry body", pe,
       [=](ImportedSetBuilder& b) {
         // Offset -16 starts the body 16 bytes before the entry. The first run covers entry-16 to
         // entry-13, and the second run starts at entry+20, which is 32 bytes after the first run
         // ends and within the gap of 0 to 40.
         b.AddBody(Body(BodyAnchor::EntryPoint, -16, {Bytes(Hex(Slice(pe, kSampleEntry - 16, 4))), Gap(0, 40),
                                                      Bytes(Hex(Slice(pe, kSampleEntry + 20, 3)))}), "Body.Entry", 1);
       },
       "Body.Entry"},
      {"end body", text, [=](ImportedSetBuilder& b) { b.AddBody(Body(BodyAnchor::EndOfFile, 13, {Bytes(Hex(BytesOf("end of text\r\n")))}), "Body.End", 1); },
       "Body.End"},
      {"end body on a file shorter than the window", small,
       [=](ImportedSetBuilder& b) { b.AddBody(Body(BodyAnchor::EndOfFile, 4, {Bytes(Hex(BytesOf("file")))}), "Body.Small", 1); }, "Body.Small"},
      {"PE-only head body on a text", text,
       [=](ImportedSetBuilder& b) { b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("7878")}, 0, BodyTarget::PortableExecutable), "Body.Pe", 1); }, ""},
      {"whole-file hash before section and body", pe,
       [=](ImportedSetBuilder& b) {
         // Entries are added in reverse priority order, yet the whole-file hash is still the
         // verdict, so precedence does not follow insertion order.
         b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body.Head", 1);
         b.AddSectionHash(DigestType::Md5, md5(data), data.size(), "Section.Data", 1);
         b.AddFileHash(DigestType::Md5, md5(pe), pe.size(), "File.Md5", 1);
       },
       "File.Md5"},
      {"section and entry body found in the one whole read", pe,
       [=](ImportedSetBuilder& b) {
         // A SHA-1 of twenty 0x5A bytes under the file's real size, expected not to match. The
         // verdict must therefore come from the section hash or the entry body, as the case's name
         // says, from the same read.
         b.AddFileHash(DigestType::Sha1, ByteVector(20, 0x5A), pe.size(), "File.Other", 1);
         b.AddBody(Body(BodyAnchor::EntryPoint, 0, {Bytes(Hex(Slice(pe, kSampleEntry, 4)))}), "Body.Entry", 1);
         b.AddSectionHash(DigestType::Md5, md5(data), data.size(), "Section.Data", 1);
       },
       "Section.Data"},
      {"entry body found in the one whole read", pe,
       [=](ImportedSetBuilder& b) {
         b.AddFileHash(DigestType::Sha1, ByteVector(20, 0x5A), pe.size(), "File.Other", 1);
         b.AddBody(Body(BodyAnchor::EntryPoint, 0, {Bytes(Hex(Slice(pe, kSampleEntry, 4)))}), "Body.Entry", 1);
       },
       "Body.Entry"},
      {"section before body", pe,
       [=](ImportedSetBuilder& b) {
         b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body.Head", 1);
         b.AddSectionHash(DigestType::Md5, md5(data), data.size(), "Section.Data", 1);
       },
       "Section.Data"},
      {"allowed before everything", pe,
       [=](ImportedSetBuilder& b) {
         // The allowed hash matches the file's SHA-256 under its real size. The verdict is allowed
         // with no name, even though the file hash and the head body also match.
         b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body.Head", 1);
         b.AddFileHash(DigestType::Md5, md5(pe), pe.size(), "File.Md5", 1);
         b.AddAllowedHash(DigestType::Sha256, sha256(pe), pe.size());
       },
       "", true},
      {"allowed under another size counts for nothing", pe,
       [=](ImportedSetBuilder& b) {
         b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), "Body.Head", 1);
         // The allowed entry is listed under a size one larger than the file, so it is not applied
         // and the head body is reported.
         b.AddAllowedHash(DigestType::Sha256, sha256(pe), pe.size() + 1);
       },
       "Body.Head"},
      {"a section past the end is not hashed", SmallPe(),
       [=](ImportedSetBuilder& b) {
         const ByteVector small = SmallPe();
         // The file holds only 0x400 of the section's 0x600 declared raw bytes. Neither the hash
         // of those bytes listed under 0x600 nor the same hash listed under 0x400 may match, since
         // the cut section is not hashed at all.
         b.AddSectionHash(DigestType::Md5, md5(Slice(small, 0x400, 0x400)), 0x600, "Section.Cut", 1);
         b.AddSectionHash(DigestType::Md5, md5(Slice(small, 0x400, 0x400)), 0x400, "Section.Short", 1);
       },
       ""},
      {"entry body in a PE shorter than the head", SmallPe(),
       [=](ImportedSetBuilder& b) {
         const ByteVector small = SmallPe();
         // The entry is at 0x700, so offset -0x700 starts the body at file offset 0.
         b.AddBody(Body(BodyAnchor::EntryPoint, -0x700, {Bytes("4d5a")}), "Body.FromTheStart", 1);
         // 0x700 + 0xFE = 0x7FE: these two bytes end exactly at the file's 0x800-byte end.
         b.AddBody(Body(BodyAnchor::EntryPoint, 0xFE, {Bytes(Hex(Slice(small, 0x7FE, 2)))}), "Body.ToTheEnd", 1);
       },
       "Body.FromTheStart"},
      {"entry body at the very end of a small PE", SmallPe(),
       [=](ImportedSetBuilder& b) {
         const ByteVector small = SmallPe();
         b.AddBody(Body(BodyAnchor::EntryPoint, 0xFE, {Bytes(Hex(Slice(small, 0x7FE, 2)))}), "Body.ToTheEnd", 1);
         // 0x700 + 0xFF = 0x7FF: a two-byte run would end at 0x801, one past the file, so only
         // Body.ToTheEnd is expected.
         b.AddBody(Body(BodyAnchor::EntryPoint, 0xFF, {Bytes(Hex(Slice(small, 0x7FE, 2)))}), "Body.PastTheEnd", 1);
       },
       "Body.ToTheEnd"},
      {"empty file", {}, [=](ImportedSetBuilder& b) { b.AddFileHash(DigestType::Md5, md5({}), 0, "File.Empty", 1); }, "File.Empty"},
  };
}

// The builder writes the set into the folder, and ImportedSet::Load reads it back from
// kImportedSetFileName. Load's error and problem are dropped; callers assert only that a set came
// back.
std::unique_ptr<ImportedSet> BuildSet(const ScratchFolder& folder, const std::function<void(ImportedSetBuilder&)>& fill) {
  ImportedSetBuilder builder;
  fill(builder);
  EXPECT_FALSE(builder.Write(folder.Folder()).error);
  std::error_code error;
  std::string problem;
  return ImportedSet::Load(folder / std::string(kImportedSetFileName), error, problem);
}

ImportedVerdict CheckFile(const ImportedSet& set, const ScratchFolder& folder, const ByteVector& bytes,
                          ImportedScratch& scratch) {
  // The bytes go through a real file so the file path of the check, not the stream path, is
  // tested, with the size taken from the open.
  const std::string path = folder.Write("sample", bytes);
  OpenedFile opened = OpenForReading(path);
  EXPECT_TRUE(opened.Ok());
  return CheckImportedFile(set, opened.File.Get(), opened.Size, scratch);
}

ImportedVerdict CheckStream(const ImportedSet& set, const ByteVector& bytes, std::size_t piece, ImportedScratch& scratch) {
  // The announced size is the real length, and the last piece is shorter: 13 bytes in pieces of 7
  // feed 7 then 6. An empty file is never fed, and End alone gives the verdict.
  ImportedStreamCheck check(set, bytes.size(), scratch);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    check.Feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
  return check.End();
}

TEST(ImportedCheck, FileAndStreamGiveTheExpectedVerdicts) {
  ImportedScratch scratch;  // shared by every case, as a scanning thread shares it
  for (const Case& c : Cases()) {
    ScratchFolder folder("imported");
    auto set = BuildSet(folder, c.fill);
    ASSERT_TRUE(set) << c.what;
    const ImportedVerdict file = CheckFile(*set, folder, c.file, scratch);
    EXPECT_EQ(file.name, c.name) << c.what;
    EXPECT_EQ(file.allowed, c.allowed) << c.what;
    EXPECT_FALSE(file.readError) << c.what;
    // 1 MiB exceeds every case, so the stream gets one piece. 4096, 1000 and 7 split the input at
    // points that do not line up with the 4000-byte body windows or with sections.
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{1000}, std::size_t{7}}) {
      const ImportedVerdict stream = CheckStream(*set, c.file, piece, scratch);
      EXPECT_EQ(stream.name, c.name) << c.what << ", pieces of " << piece;
      EXPECT_EQ(stream.allowed, c.allowed) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(ImportedCheck, AStreamLongerThanAnnouncedIsLookedUpUnderItsRealSize) {
  ScratchFolder folder("imported");
  const ByteVector bytes = BytesOf("member bytes");
  auto set = BuildSet(folder, [=](ImportedSetBuilder& b) {
    b.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, bytes), bytes.size(), "Member", 1);
  });
  ASSERT_TRUE(set);
  ImportedScratch scratch;
  // The check is announced as 12 bytes but fed 13, and the entry listed under 12 bytes must not
  // match.
  ImportedStreamCheck check(*set, bytes.size(), scratch);
  check.Feed(bytes);
  check.Feed(BytesOf("!"));
  EXPECT_EQ(check.End().name, "");
}

TEST(ImportedCheck, AFileCutShortIsAReadErrorAndNoHashMatch) {
  ScratchFolder folder("imported");
  const ByteVector bytes = BytesOf("whole bytes of the file");
  auto set = BuildSet(folder, [=](ImportedSetBuilder& b) {
    b.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, bytes), bytes.size() + 5, "Longer", 1);
  });
  ASSERT_TRUE(set);
  ImportedScratch scratch;
  const std::string path = folder.Write("sample", bytes);
  OpenedFile opened = OpenForReading(path);
  // The size the caller saw is more than the file holds now.
  const ImportedVerdict verdict = CheckImportedFile(*set, opened.File.Get(), bytes.size() + 5, scratch);
  EXPECT_EQ(verdict.name, "");
  EXPECT_TRUE(verdict.readError);
}

// A listed file of a megabyte is read in four chunks: the caller is asked
// between them, and a stop ends the read with no verdict.
TEST(ImportedCheck, ALongReadAsksBetweenChunksAndStopsWhenTold) {
  ScratchFolder folder("imported");
  const ByteVector bytes(std::size_t{1} << 20, 0x5A);
  auto set = BuildSet(folder, [=](ImportedSetBuilder& b) {
    b.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, bytes), bytes.size(), "Long", 1);
  });
  ASSERT_TRUE(set);
  ImportedScratch scratch;
  const std::string path = folder.Write("sample", bytes);
  OpenedFile opened = OpenForReading(path);
  int asked = 0;
  // Four chunks give three questions, one between each pair of chunks, and none after the last.
  const ImportedVerdict whole = CheckImportedFile(*set, opened.File.Get(), opened.Size, scratch, [&] {
    ++asked;
    return true;
  });
  EXPECT_EQ(whole.name, "Long");
  EXPECT_EQ(asked, 3);
  asked = 0;
  // The first question gets true, since asked becomes 1. The second gets false at asked 2, so the
  // read stops with stopped set, no name and no read error.
  const ImportedVerdict stopped = CheckImportedFile(*set, opened.File.Get(), opened.Size, scratch, [&] {
    return ++asked < 2;
  });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.name, "");
  EXPECT_FALSE(stopped.readError);
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace kv::test
