// The whole-member path against zlib's streaming: the same archives through
// the reader with each decoder give the same windows (bytes, offsets, flags,
// sizes), the same results and the same charges to the shared budget, at
// every input block and window size, for crafted members and for the real
// `zip` tool's archives. Skipped in a build without libdeflate.

#include <gtest/gtest.h>

#include <tuple>

#include "formats/zip/zip_reader.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

using WindowRecord = std::tuple<Bytes, std::uint64_t, bool, bool, std::uint64_t>;

// Everything the reader told the hook and the budget about each member.
struct Walk {
  std::vector<std::vector<WindowRecord>> Windows;
  std::vector<ZipExtractResult> Results;
  std::uint64_t DecodedLeft = 0;
  std::uint64_t ReadLeft = 0;

  bool operator==(const Walk&) const = default;
};

struct WalkSettings {
  ZipSizes Sizes = {};
  std::uint64_t WholeMemberCap = kZipWholeMemberCap;
  std::optional<std::size_t> StopAfter = std::nullopt;  // windows per member before the hook stops it
  std::uint64_t Budget = kZipFileBudget;
};

Walk WalkArchive(const std::filesystem::path& path, InflaterKind kind, const WalkSettings& settings) {
  Walk walk;
  ZipOutputBudget budget(settings.Budget);
  ZipEntry entry;
  settings.Sizes.ApplyTo(entry);
  entry.Inflater = kind;
  entry.WholeMemberCap = settings.WholeMemberCap;
  entry.Budget = &budget;
  ZipOpen(path, entry);
  EXPECT_EQ(entry.Status, ZipStatus::Ok);
  for (; entry.Status == ZipStatus::Ok; ZipNext(entry)) {
    CollectingHook hook;
    hook.StopAfter = settings.StopAfter;
    walk.Results.push_back(ZipExtract(entry, hook));
    auto& windows = walk.Windows.emplace_back();
    for (const SeenWindow& w : hook.Windows) windows.emplace_back(w.Data, w.Offset, w.First, w.Last, w.UncompressedSize);
  }
  walk.DecodedLeft = budget.Remaining();
  walk.ReadLeft = budget.ReadRemaining();
  return walk;
}

// A member the hook stops is charged, on the whole-member path, every block
// up to its stream's end, where streaming has read only some: the one charge
// that differs (the scanner's hook never stops a member; the writing hook
// stops on a failed write, which ends the work anyway).
void ExpectSameWalks(const std::filesystem::path& path, const WalkSettings& settings) {
  const Walk zlib = WalkArchive(path, InflaterKind::Zlib, settings);
  const Walk whole = WalkArchive(path, InflaterKind::Libdeflate, settings);
  ASSERT_EQ(whole.Results, zlib.Results);
  ASSERT_EQ(whole.Windows.size(), zlib.Windows.size());
  for (std::size_t i = 0; i < zlib.Windows.size(); ++i) EXPECT_TRUE(whole.Windows[i] == zlib.Windows[i]) << "member " << i;
  EXPECT_EQ(whole.DecodedLeft, zlib.DecodedLeft);
  if (!settings.StopAfter) {
    EXPECT_EQ(whole.ReadLeft, zlib.ReadLeft);
  }
}

class ZipWholeMemberAt : public ::testing::TestWithParam<ZipSizes> {
 protected:
  void SetUp() override {
    if (!InflaterBuilt(InflaterKind::Libdeflate)) GTEST_SKIP() << "built without libdeflate";
  }
  ScratchFolder folder_{"kvzip"};
};

// Members around the window size, poorly and well compressed, at the fastest
// and the best level, and members the path must leave to streaming: a
// declared size that lies either way, a stream cut short, bytes after the
// final block.
ZipMemberSpec Deflated(std::string name, Bytes data, Bytes raw) {
  ZipMemberSpec member;
  member.Name = std::move(name);
  member.Data = std::move(data);
  member.Method = 8;
  member.RawData = std::move(raw);
  return member;
}

Bytes CraftedArchive(std::size_t window) {
  ZipWriter writer;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, window - 1, window, window + 1, 3 * window + 5}) {
    writer.AddDeflated("text" + std::to_string(size), Text(size));
  }
  for (const int level : {1, 9}) {
    writer.Add(Deflated("noise" + std::to_string(level), Noise(20000), RawDeflate(Noise(20000), level)));
  }
  writer.AddStored("stored", Text(window + 3));
  writer.AddDeflated("declared one byte short", Text(20000)).Last().CentralUncompressedSize = 19999;
  writer.AddDeflated("declared one byte long", Text(20000)).Last().CentralUncompressedSize = 20001;
  const Bytes stream = RawDeflate(Text(20000));
  writer.Add(Deflated("cut short", Text(20000), Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2))));
  Bytes trailing = stream;
  trailing.insert(trailing.end(), 5000, 0xAB);
  writer.Add(Deflated("bytes after the final block", Text(20000), trailing));
  return writer.Build();
}

TEST_P(ZipWholeMemberAt, GivesTheWindowsOfStreaming) {
  const std::filesystem::path path = folder_.Write("crafted.zip", CraftedArchive(GetParam().Window));
  const struct {
    const char* what;
    WalkSettings settings;
  } cases[] = {
      {"every member whole where it can be", {GetParam()}},
      {"a cap below most members", {GetParam(), 5000}},
      {"the hook stops each member after two windows", {GetParam(), kZipWholeMemberCap, 2}},
      {"a budget that runs out part-way", {GetParam(), kZipWholeMemberCap, std::nullopt, 150000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameWalks(path, c.settings);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZipWholeMemberAt, ::testing::ValuesIn(ZipSizesToTry()),
                         [](const ::testing::TestParamInfo<ZipSizes>& info) { return ZipSizesName(info.param); });

TEST(ZipWholeMember, RealToolArchivesAtEveryLevel) {
  if (!InflaterBuilt(InflaterKind::Libdeflate)) GTEST_SKIP() << "built without libdeflate";
  ASSERT_TRUE(ZipToolAvailable()) << "the `zip` tool is missing (scripts/install-deps.sh installs it)";
  ScratchFolder folder("kvzip");
  std::filesystem::create_directory(folder.Path() / "in");
  const std::pair<const char*, Bytes> inputs[] = {
      {"text.exe", Text(300000)}, {"noise.com", Noise(90000)}, {"zeros.doc", Bytes(2000000, 0)}, {"tiny.com", Text(9)}};
  for (const auto& [name, data] : inputs) WriteFile(folder.Path() / "in" / name, data);
  for (const char* level : {"-1", "-6", "-9"}) {
    SCOPED_TRACE(level);
    std::vector<std::string> argv = {"zip", "-q", level, "../made.zip"};
    for (const auto& input : inputs) argv.emplace_back(input.first);
    std::filesystem::remove(folder / "made.zip");
    ASSERT_EQ(RunTool(argv, folder.Path() / "in"), 0);
    for (const ZipSizes sizes : {ZipSizes{}, ZipSizes{7, 4000}}) {
      SCOPED_TRACE(ZipSizesName(sizes));
      ExpectSameWalks(folder / "made.zip", {sizes});
    }
  }
}

}  // namespace
}  // namespace kv::test
