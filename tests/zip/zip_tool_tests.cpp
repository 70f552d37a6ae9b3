// Archives made at test time by the standard `zip` tool, read back member by
// member. Such archives carry local extra fields longer than the central ones
// (time stamps) and folder entries.

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/zip/zip_reader.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

class ZipTool : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ZipToolAvailable()) << "the `zip` tool is missing (scripts/install-deps.sh installs it)";
    std::filesystem::create_directory(folder_.Path() / "in");
    std::filesystem::create_directory(folder_.Path() / "in" / "sub");
  }

  void AddInput(const std::string& name, const Bytes& data) {
    WriteFile(folder_.Path() / "in" / name, data);
    inputs_.emplace_back(name, data);
  }

  // Zips the inputs (and the folder entry "sub/") with the given switches.
  std::filesystem::path MakeArchive(const std::vector<std::string>& switches) {
    std::vector<std::string> argv = {"zip", "-q"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    argv.push_back("../made.zip");
    argv.push_back("sub");
    for (const auto& [name, data] : inputs_) argv.push_back(name);
    EXPECT_EQ(RunTool(argv, folder_.Path() / "in"), 0);
    return folder_ / "made.zip";
  }

  ScratchFolder folder_{"kvzip"};
  std::vector<std::pair<std::string, Bytes>> inputs_;
};

// The real tool's archives read back at each pair of input block and window sizes.
class ZipToolAt : public ZipTool, public testing::WithParamInterface<ZipSizes> {};

TEST_P(ZipToolAt, EveryMemberReadsBackAsItWent) {
  AddInput("text.exe", Text(200000));
  AddInput("noise.com", Noise(70000));
  AddInput("empty.com", {});
  AddInput("sub/deep.doc", Text(5000));
  const std::vector<std::string> levels[] = {{"-n", ".com"}, {"-0"}};
  for (const auto& level : levels) {
    SCOPED_TRACE(level[0]);
    std::filesystem::remove(folder_ / "made.zip");
    const ExtractedArchive result = ExtractAll(MakeArchive(level), kZipMemberLimit, GetParam());
    ASSERT_EQ(result.OpenStatus, ZipStatus::Ok);
    ASSERT_EQ(result.Members.size(), inputs_.size() + 1);
    EXPECT_EQ(result.Members[0].Name, "sub/");
    EXPECT_EQ(result.Members[0].Result, ZipExtractResult::NoInput) << "a folder entry has no data";
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
      const ExtractedMember& member = result.Members[i + 1];
      SCOPED_TRACE(member.Name);
      EXPECT_EQ(member.Name, inputs_[i].first);
      EXPECT_EQ(member.Data, inputs_[i].second);
      EXPECT_EQ(member.Result, inputs_[i].second.empty() ? ZipExtractResult::NoInput : ZipExtractResult::Ok);
    }
    EXPECT_EQ(result.FinalStatus, ZipStatus::NoMoreMembers);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZipToolAt, ::testing::ValuesIn(ZipSizesToTry()),
                         [](const ::testing::TestParamInfo<ZipSizes>& info) { return ZipSizesName(info.param); });

// zip -fz writes ZIP64 records: the end record defers to the ZIP64 end record
// for the directory's place, and each central header to its ZIP64 extra field
// for the sizes.
TEST_F(ZipTool, Zip64ArchivesReadBackWhole) {
  AddInput("text.exe", Text(200000));
  AddInput("small.com", ToBytes("hello"));
  const std::filesystem::path made = MakeArchive({"-fz"});
  const Bytes bytes = ReadFileBytes(made);
  const Bytes zip64End = {'P', 'K', 6, 6};
  ASSERT_NE(std::search(bytes.begin(), bytes.end(), zip64End.begin(), zip64End.end()), bytes.end())
      << "zip -fz wrote no ZIP64 end record";
  const ExtractedArchive result = ExtractAll(made);
  ASSERT_EQ(result.OpenStatus, ZipStatus::Ok);
  ASSERT_EQ(result.Members.size(), inputs_.size() + 1);
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    SCOPED_TRACE(inputs_[i].first);
    EXPECT_EQ(result.Members[i + 1].Data, inputs_[i].second);
    EXPECT_EQ(result.Members[i + 1].Result, ZipExtractResult::Ok);
  }
  EXPECT_EQ(result.FinalStatus, ZipStatus::NoMoreMembers);
  EXPECT_TRUE(result.CountAgrees);
}

TEST_F(ZipTool, StoredAndDeflatedMembersSideBySide) {
  AddInput("text.exe", Text(200000));
  AddInput("noise.com", Noise(70000));
  const ExtractedArchive result = ExtractAll(MakeArchive({"-n", ".com"}));
  ASSERT_EQ(result.Members.size(), 3u);
  EXPECT_EQ(result.Members[1].Method, 8);
  EXPECT_EQ(result.Members[2].Method, 0);
}

// The tool writes comments line by line; the end record's comment is set here
// to an exact length instead, on the tool's archive.
TEST_F(ZipTool, ArchiveCommentWithinAndBeyondTheSearchedTail) {
  AddInput("a.com", Text(3000));
  const Bytes made = ReadFileBytes(MakeArchive({}));
  ASSERT_GE(made.size(), 22u);
  const struct {
    std::size_t length;
    ZipStatus status;
  } cases[] = {{0, ZipStatus::Ok}, {1, ZipStatus::Ok}, {2026, ZipStatus::Ok}, {2027, ZipStatus::BadArchive}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes withComment = made;
    withComment[withComment.size() - 2] = static_cast<std::uint8_t>(c.length);
    withComment[withComment.size() - 1] = static_cast<std::uint8_t>(c.length >> 8);
    const Bytes comment = Text(c.length);
    withComment.insert(withComment.end(), comment.begin(), comment.end());
    const auto path = folder_ / "commented.zip";
    WriteFile(path, withComment);
    ZipEntry entry;
    ZipOpen(path, entry);
    EXPECT_EQ(entry.Status, c.status);
  }
}

}  // namespace
}  // namespace kv::test
