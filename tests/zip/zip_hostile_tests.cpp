// Crafted and damaged archives: every walk ends, every extraction returns, and
// nothing is read or written outside a buffer (the suite runs under the
// address sanitizer).

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "formats/zip/zip_reader.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

const Bytes& Content() {
  static const Bytes content = Text(50000);
  return content;
}

// A deflate stream whose blocks never include a final one: empty stored blocks
// (header bits 000, LEN 0, NLEN 0xFFFF), as many as fit.
Bytes NeverEndingDeflate(std::size_t blocks) {
  Bytes out;
  for (std::size_t i = 0; i < blocks; ++i) {
    for (int b : {0x00, 0x00, 0x00, 0xFF, 0xFF}) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

Bytes Deflated() { return RawDeflate(Content()); }

Bytes Head(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

// An archive of one crafted member followed by a plain one, so that every
// case also shows whether the walk goes on after the bad member.
Bytes WithFollower(const std::function<void(ZipMemberSpec&)>& craft, std::uint16_t method = 8) {
  ZipWriter writer;
  ZipMemberSpec member;
  member.Name = "crafted.exe";
  member.Data = Content();
  member.Method = method;
  craft(member);
  writer.Add(member);
  writer.AddStored("follower.com", ToBytes("still read"));
  return writer.Build();
}

// The offset of the end record in an archive whose length does not depend on
// the field being set.
std::uint32_t EndRecordOffset(const ZipWriter& writer) {
  return static_cast<std::uint32_t>(writer.Build().size() - 22);
}

struct HostileCase {
  const char* what;
  std::function<Bytes()> build;
  std::optional<ZipExtractResult> crafted;  // ZipExtract of the crafted member; none: any
  // Expected bytes of the crafted member; empty: not compared.
  std::function<Bytes()> data;
};

// The crafted members at each pair of input block and window sizes.
class ZipHostileAt : public ::testing::TestWithParam<ZipSizes> {};

TEST_P(ZipHostileAt, CraftedMembers) {
  const HostileCase cases[] = {
      {"deflate stream that never ends",
       [] { return WithFollower([](ZipMemberSpec& m) { m.RawData = NeverEndingDeflate(20000); }); },
       ZipExtractResult::Truncated, [] { return Bytes{}; }},
      {"corrupt deflate data (reserved block type)",
       [] { return WithFollower([](ZipMemberSpec& m) { m.RawData = Bytes(1000, 0xFF); }); },
       ZipExtractResult::BadData, {}},
      {"deflate stream cut short, compressed size to match",
       [] { return WithFollower([](ZipMemberSpec& m) { m.RawData = Head(Deflated(), Deflated().size() / 2); }); },
       ZipExtractResult::Truncated, {}},
      {"compressed size smaller than the deflate stream",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.CentralCompressedSize = static_cast<std::uint32_t>(Deflated().size() / 2);
         });
       },
       ZipExtractResult::Truncated, {}},
      {"compressed size larger than the deflate stream: decoding ends at the final block",
       [] { return WithFollower([](ZipMemberSpec& m) { m.CentralCompressedSize = 0x7FFFFFFF; }); },
       ZipExtractResult::Ok, [] { return Content(); }},
      {"stored member running past the end of the file",
       [] {
         return WithFollower([](ZipMemberSpec& m) { m.CentralCompressedSize = 0x7FFFFFFF; }, 0);
       },
       ZipExtractResult::Ok, {}},
      // Sizes of 2 GiB and more are read like any other (the end of the file
      // ends the input; the decoder ends at its final block).
      {"compressed size from 2 GiB up is read",
       [] { return WithFollower([](ZipMemberSpec& m) { m.CentralCompressedSize = 0x80000000; }); },
       ZipExtractResult::Ok, [] { return Content(); }},
      // The ZIP64 numbers stand behind the 32-bit markers: a reader that took
      // the markers would read 4 GiB from 4 GiB into the file.
      {"sizes and offset from the ZIP64 extra field",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.CentralCompressedSize = m.CentralUncompressedSize = m.LocalHeaderOffset = 0xFFFFFFFF;
           m.CentralExtra = Zip64Extra({Content().size(), Deflated().size(), 0});
         });
       },
       ZipExtractResult::Ok, [] { return Content(); }},
      {"uncompressed size that lies is not checked",
       [] { return WithFollower([](ZipMemberSpec& m) { m.CentralUncompressedSize = 7; }); },
       ZipExtractResult::Ok, [] { return Content(); }},
      {"local sizes that disagree are not used",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.LocalCompressedSize = 1;
           m.LocalUncompressedSize = 0xFFFFFFFF;
         });
       },
       ZipExtractResult::Ok, [] { return Content(); }},
      {"local header offset past the end of the file",
       [] { return WithFollower([](ZipMemberSpec& m) { m.LocalHeaderOffset = 0xFFFFFF00; }); },
       ZipExtractResult::NoInput, [] { return Bytes{}; }},
      {"local header pointing into the central directory",
       [] {
         ZipWriter probe;
         probe.AddDeflated("crafted.exe", Content()).AddStored("follower.com", ToBytes("still read"));
         const std::uint32_t end = EndRecordOffset(probe);
         return WithFollower([end](ZipMemberSpec& m) { m.LocalHeaderOffset = end - 60; });
       },
       std::nullopt, {}},
      {"local header whose name runs past the end of the file",
       [] {
         // The archive comment holds a local header with the longest name.
         std::string header(30, '\0');
         header.replace(0, 4, "PK\3\4");
         header[26] = header[27] = '\xFF';
         const auto build = [&header](std::uint32_t localOffset) {
           ZipWriter w;
           w.AddDeflated("crafted.exe", Content()).Last().LocalHeaderOffset = localOffset;
           w.AddStored("follower.com", ToBytes("still read"));
           w.Comment = header;
           return w.Build();
         };
         return build(static_cast<std::uint32_t>(build(0).size() - 30));
       },
       ZipExtractResult::NoInput, [] { return Bytes{}; }},
      // Dynamic blocks whose Huffman codes are not valid codes. Every strict
      // inflater refuses them; ISA-L's igzip decodes them as if they were,
      // which is why it is not the reader's decoder.
      {"dynamic block with an invalid literal/length code",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.RawData = Bytes{0xed, 0xc1, 0x31, 0x01, 0x00, 0x00, 0x00, 0xc2, 0x20, 0xfb, 0xa7, 0x5e, 0x0d, 0x2f,
                             0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
         });
       },
       ZipExtractResult::BadData, {}},
      {"dynamic block with an invalid distance code",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.RawData = Bytes{0xed, 0xc1, 0x31, 0x01, 0x00, 0x00, 0x00, 0xc2, 0x20, 0xfb, 0xa7, 0x5e,
                             0x0d, 0x0f, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3b, 0x00};
         });
       },
       ZipExtractResult::BadData, {}},
      // Fixed blocks with symbols the format reserves: a literal/length
      // symbol of 286 and a distance symbol of 30. zlib refuses both;
      // libdeflate decodes them (the first as a length of 258, the second as
      // a distance beyond 32768), which is why its whole-member path is not
      // the reader's default. Each member declares the size libdeflate gives
      // it, so that the path would take it.
      {"fixed block with the reserved literal/length symbol 286",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.RawData = Bytes{0x73, 0x1c, 0x03, 0x00};  // 'A', then symbol 286 with distance 1
           m.CentralUncompressedSize = 259;
         });
       },
       ZipExtractResult::BadData, {}},
      {"fixed block with the reserved distance symbol 30",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           // 40000 stored zero bytes, then a final fixed block: length 3,
           // distance symbol 30 with 13 extra bits, end of block.
           Bytes stream{0x00, 0x40, 0x9c, 0xbf, 0x63};
           stream.resize(stream.size() + 40000, 0);
           stream.insert(stream.end(), {0x03, 0x3e, 0x00, 0x00, 0x00});
           m.RawData = stream;
           m.CentralUncompressedSize = 40003;
         });
       },
       ZipExtractResult::BadData, {}},
      // A dynamic block header whose code lengths repeat more times than
      // there are lengths left; zlib refuses it, libdeflate decodes 9798 bytes.
      {"dynamic block whose code lengths repeat past their count",
       [] {
         return WithFollower([](ZipMemberSpec& m) {
           m.RawData = Bytes{
               0xed, 0xcb, 0x41, 0x0e, 0x82, 0x30, 0x10, 0x00, 0xc0, 0xbb, 0xaf, 0xd8, 0xaf, 0x35, 0xb2, 0x04, 0x22, 0x69,
               0x4d, 0x5b, 0x30, 0xfe, 0x5e, 0x1e, 0xe1, 0x71, 0xee, 0x1f, 0x79, 0x83, 0x32, 0x63, 0xbb, 0xc5, 0x88, 0x12,
               0xaf, 0xda, 0xff, 0x0f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5d, 0xd7, 0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7,
               0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7, 0x75, 0x4d, 0x5b,
               0x30, 0xfe, 0x5e, 0x1e, 0xe1, 0x71, 0xee, 0x33, 0xe3, 0x59, 0x6a, 0xcc, 0x2d, 0x63, 0x6d, 0xc7, 0x92, 0x3d,
               0x4a, 0x5d, 0xa2, 0xe7, 0xbb, 0xf5, 0x19, 0x79, 0x65, 0xff, 0x75, 0x5d, 0xd7, 0x75, 0x5d, 0xd7};
           m.CentralUncompressedSize = 9798;
         });
       },
       ZipExtractResult::BadData, {}},
      {"method that is neither stored nor deflated goes to the inflater",
       [] { return WithFollower([](ZipMemberSpec& m) { m.RawData = ToBytes("plain bytes"); }, 12); },
       ZipExtractResult::BadData, {}},
  };
  ScratchFolder folder("kvzip");
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractedArchive result = ExtractAll(folder, c.build(), kZipMemberLimit, GetParam());
    ASSERT_EQ(result.OpenStatus, ZipStatus::Ok);
    ASSERT_EQ(result.Members.size(), 2u);
    if (c.crafted) {
      EXPECT_EQ(result.Members[0].Result, *c.crafted);
    }
    if (c.data) {
      EXPECT_EQ(result.Members[0].Data, c.data());
    }
    EXPECT_EQ(result.Members[1].Name, "follower.com");
    EXPECT_EQ(result.Members[1].Data, ToBytes("still read"));
    EXPECT_EQ(result.FinalStatus, ZipStatus::NoMoreMembers);
  }
}

struct DamagedCase {
  const char* what;
  std::function<Bytes()> build;
  ZipStatus open;
  std::size_t members;
  ZipStatus finalStatus;
};

TEST(ZipHostile, DamagedDirectories) {
  const DamagedCase cases[] = {
      {"archive cut in the middle of the directory",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("1")).AddStored("b", ToBytes("2"));
         const Bytes full = w.Build();
         return Head(full, full.size() - 30);
       },
       ZipStatus::BadArchive, 0, ZipStatus::BadArchive},
      {"archive cut in the middle of a member, end record kept",
       [] {
         ZipWriter w;
         w.AddStored("a", Text(5000));
         Bytes full = w.Build();
         full.erase(full.begin() + 1000, full.begin() + 3000);
         return full;
       },
       ZipStatus::BadArchive, 0, ZipStatus::BadArchive},
      {"long central extra fields",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("1")).Last().CentralExtra = Bytes(60000, 0);
         w.AddStored("b", ToBytes("2")).Last().CentralExtra = Bytes(65535, 0);
         return w.Build();
       },
       ZipStatus::Ok, 2, ZipStatus::NoMoreMembers},
      {"second central header with a bad signature",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("1")).AddStored("b", ToBytes("2")).Last().CentralSignature = 0;
         return w.Build();
       },
       ZipStatus::Ok, 1, ZipStatus::BadArchive},
      // The walk ends where the directory does (the count disagreeing is
      // told by ZipCountAgrees, tested with the walk).
      {"end record count far above what the file could hold",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("1"));
         w.EntryCount = 0xFFFF;
         return w.Build();
       },
       ZipStatus::Ok, 1, ZipStatus::NoMoreMembers},
      {"comment length field that lies",
       [] {
         ZipWriter w;
         w.AddStored("a", ToBytes("1"));
         w.CommentLength = 0xFFFF;
         return w.Build();
       },
       ZipStatus::Ok, 1, ZipStatus::NoMoreMembers},
  };
  ScratchFolder folder("kvzip");
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ExtractedArchive result = ExtractAll(folder, c.build());
    EXPECT_EQ(result.OpenStatus, c.open);
    EXPECT_EQ(result.Members.size(), c.members);
    EXPECT_EQ(result.FinalStatus, c.finalStatus);
  }
}

// A download cut short: a prefix is refused unless it still holds the whole
// end record (only the comment was cut), and no length makes the end-record
// search read outside the file.
TEST(ZipHostile, EveryPrefixOfAnArchiveIsRefused) {
  ZipWriter writer;
  writer.AddDeflated("a.exe", Text(3000)).AddStored("b.com", Noise(700));
  writer.Comment = "comment";
  const Bytes full = writer.Build();
  const std::size_t endRecordEnd = full.size() - writer.Comment.size();
  ScratchFolder folder("kvzip");
  const auto path = folder / "prefix.zip";
  WriteFile(path, full);
  for (std::size_t keep = full.size() - 1; keep != std::size_t(-1); --keep) {
    std::filesystem::resize_file(path, keep);
    ZipEntry entry;
    ZipOpen(path, entry);
    const ZipStatus expected = keep <= 22             ? ZipStatus::TooSmall
                                  : keep < endRecordEnd ? ZipStatus::BadArchive
                                                         : ZipStatus::Ok;
    EXPECT_EQ(entry.Status, expected) << keep;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZipHostileAt, ::testing::ValuesIn(ZipSizesToTry()),
                         [](const ::testing::TestParamInfo<ZipSizes>& info) { return ZipSizesName(info.param); });

}  // namespace
}  // namespace kv::test
