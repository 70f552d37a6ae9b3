// Decoding members window by window: stored and deflated members of every
// size around the window size, the hook's view of the windows, the progress
// and pump callbacks, and the limits against archive bombs. Every table runs
// at several input block and window sizes (ZipSizesToTry), so that records,
// deflate blocks and windows split across each kind of read boundary.

#include <gtest/gtest.h>

#include "formats/zip/zip_reader.h"
#include "tests/zip/zip_test_support.h"

namespace kv::test {
namespace {

// The tests of this file, at one pair of sizes.
class ZipExtractAt : public ::testing::TestWithParam<ZipSizes> {
 protected:
  // The window size of this parameter; ExpectWellFormedWindows requires every window but a
  // member's last to hold exactly this many bytes.
  std::size_t Window() const { return GetParam().Window; }

  // Opens a one-member archive written to `folder` and leaves `entry` on it.
  void OpenSingle(const ScratchFolder& folder, const Bytes& archive, ZipEntry& entry) const {
    // Each call rewrites the same file name, so one scratch folder serves every case of a table in
    // turn.
    const auto path = folder / "single.zip";
    WriteFile(path, archive);
    // The sizes go onto the entry before ZipOpen, so the open and every later extraction read and
    // decode with this parameter's block and window sizes.
    GetParam().ApplyTo(entry);
    ZipOpen(path, entry);
    // A failed ASSERT here returns from this helper only, so the calling test goes on with the
    // entry as ZipOpen left it.
    ASSERT_EQ(entry.Status, ZipStatus::Ok);
  }

  // Walks the whole archive with this parameter's sizes; memberLimit caps the output of each
  // member and defaults to kZipMemberLimit.
  ExtractedArchive Extract(const ScratchFolder& folder, const Bytes& archive,
                           std::uint64_t memberLimit = kZipMemberLimit) const {
    return ExtractAll(folder, archive, memberLimit, GetParam());
  }

  // The windows of one complete member: in order, without gaps, every one
  // but the last full, First on the first only and Last on the last only.
  void ExpectWellFormedWindows(const CollectingHook& hook, std::uint32_t size) const {
    ASSERT_FALSE(hook.Windows.empty());
    // The next window must start where the bytes delivered so far end. With a window of 32768 and
    // a size of 70000, the offsets are 0, 32768 and 65536, and the last window holds 4464 bytes.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < hook.Windows.size(); ++i) {
      const SeenWindow& w = hook.Windows[i];
      const bool last = i + 1 == hook.Windows.size();
      ASSERT_EQ(w.Offset, offset) << "window " << i;
      if (last) {
        ASSERT_LE(w.Data.size(), Window()) << "window " << i;
      } else {
        ASSERT_EQ(w.Data.size(), Window()) << "window " << i;
      }
      ASSERT_EQ(w.First, i == 0) << "window " << i;
      ASSERT_EQ(w.Last, last) << "window " << i;
      // Each window reports the member's full size, not the size of the window itself.
      ASSERT_EQ(w.UncompressedSize, size) << "window " << i;
      offset += w.Data.size();
    }
  }
};

// One member of the table: its length, whether it is deflated, and whether its content is noise or
// text.
struct SizeCase {
  std::size_t size;
  bool deflated;
  bool noise;  // incompressible content
};

TEST_P(ZipExtractAt, DeliversEveryMemberExactlyInOrderedWindows) {
  const std::size_t kWindow = Window();
  // The sizes sit one below, at and one above a window, and well beyond it. Stored and deflated
  // members of each size are tried with the same content.
  const SizeCase cases[] = {
      {1, false, false},          {1, true, false},
      {kWindow - 1, false, true}, {kWindow - 1, true, true},
      {kWindow, false, false},    {kWindow, true, false},
      {kWindow + 1, false, true}, {kWindow + 1, true, true},
      {100000, false, false},     {100000, true, false},
      {3 * kWindow, true, true},  {300000, true, true},
  };
  ScratchFolder folder("kvzip");
  for (const SizeCase& c : cases) {
    // With a window of one byte, kWindow - 1 is 0, and that case is skipped.
    if (c.size == 0) continue;  // "one byte below a window of one byte"
    SCOPED_TRACE(testing::Message() << c.size << (c.deflated ? " deflated" : " stored")
                                    << (c.noise ? " noise" : " text"));
    const Bytes data = c.noise ? Noise(c.size) : Text(c.size);
    ZipWriter writer;
    if (c.deflated) {
      writer.AddDeflated("m.exe", data);
    } else {
      writer.AddStored("m.exe", data);
    }
    ZipEntry entry;
    OpenSingle(folder, writer.Build(), entry);
    CollectingHook hook;
    EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::Ok);
    EXPECT_EQ(hook.Joined(), data);
    EXPECT_EQ(entry.BytesOut, c.size);
    EXPECT_EQ(hook.Ends, 1);
    ExpectWellFormedWindows(hook, static_cast<std::uint32_t>(c.size));
    // This is ceiling division: with a window of 32768, a size of 100000 gives 4 windows and a
    // size of 65536 gives 2.
    const std::size_t fullWindows = (c.size + kWindow - 1) / kWindow;
    // A deflated member ends with one more window for what is left, which is
    // empty when the output is a multiple of the window.
    const bool emptyTail = c.deflated && c.size % kWindow == 0;
    // A deflated member of 3 * kWindow bytes gives 3 full windows plus 1 empty one, 4 in all. A
    // stored member of that size would give just 3.
    EXPECT_EQ(hook.Windows.size(), fullWindows + (emptyTail ? 1 : 0));
    if (emptyTail) {
      EXPECT_TRUE(hook.Windows.back().Data.empty());
    }
  }
}

TEST_P(ZipExtractAt, EmptyMembers) {
  ScratchFolder folder("kvzip");
  {
    SCOPED_TRACE("stored, compressed size 0: nothing to read");
    ZipWriter writer;
    writer.AddStored("empty.com", {});
    ZipEntry entry;
    OpenSingle(folder, writer.Build(), entry);
    CollectingHook hook;
    // A stored member with nothing to read yields NoInput rather than Ok, yet the hook still gets
    // its end call, as the message below states.
    EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::NoInput);
    EXPECT_TRUE(hook.Windows.empty());
    EXPECT_EQ(hook.Ends, 1) << "the hook is told the member ended";
  }
  {
    SCOPED_TRACE("deflated to an empty final block: one empty last window");
    ZipWriter writer;
    writer.AddDeflated("empty.com", {});
    ZipEntry entry;
    OpenSingle(folder, writer.Build(), entry);
    CollectingHook hook;
    EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::Ok);
    ASSERT_EQ(hook.Windows.size(), 1u);
    EXPECT_TRUE(hook.Windows[0].Data.empty());
    EXPECT_TRUE(hook.Windows[0].First);
    EXPECT_TRUE(hook.Windows[0].Last);
  }
}

TEST_P(ZipExtractAt, LocalLengthsPlaceTheData) {
  const Bytes data = Text(5000);
  ZipWriter writer;
  ZipMemberSpec& member = writer.AddDeflated("long-extra.exe", data).Last();
  // The local extra field is 65535 bytes long and the central one only 12. The data can be found
  // only by using the local header's own lengths. The second member then checks that the walk
  // resumes at the right place.
  member.LocalExtra = Bytes(65535, 0xEE);
  member.CentralExtra = Bytes(12, 0x11);
  member.CentralComment = "a member comment";
  writer.AddStored("after.com", ToBytes("next"));
  ScratchFolder folder("kvzip");
  const ExtractedArchive result = Extract(folder, writer.Build());
  ASSERT_EQ(result.Members.size(), 2u);
  EXPECT_EQ(result.Members[0].Result, ZipExtractResult::Ok);
  EXPECT_EQ(result.Members[0].Data, data);
  EXPECT_EQ(result.Members[1].Name, "after.com");
  EXPECT_EQ(result.Members[1].Data, ToBytes("next"));
}

TEST_P(ZipExtractAt, ProgressAndPumpOncePerWindow) {
  const Bytes data = Text(70000);
  ZipWriter writer;
  writer.AddDeflated("p.exe", data);
  ScratchFolder folder("kvzip");
  ZipEntry entry;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> progress;
  int pumps = 0;
  // Progress receives the bytes delivered so far and the member's declared size.
  entry.Progress = [&](std::uint64_t out, std::uint32_t size) { progress.emplace_back(out, size); };
  entry.Pump = [&] { ++pumps; };
  OpenSingle(folder, writer.Build(), entry);
  CollectingHook hook;
  ASSERT_EQ(ZipExtract(entry, hook), ZipExtractResult::Ok);
  // Once per full window, then once for what is left (nothing, when the
  // member fills its last window exactly).
  std::vector<std::pair<std::uint64_t, std::uint32_t>> expected;
  // With a window of 32768, the expected calls are (32768, 70000), (65536, 70000) and the closing
  // (70000, 70000). With a window that divides 70000, the loop already adds 70000, and the closing
  // entry adds it a second time.
  for (std::uint64_t out = Window(); out <= 70000; out += Window()) expected.emplace_back(out, 70000);
  expected.emplace_back(70000, 70000);
  EXPECT_EQ(progress, expected);
  // Pump runs exactly as often as Progress.
  EXPECT_EQ(pumps, static_cast<int>(expected.size()));
}

TEST_P(ZipExtractAt, HookStopsTheMember) {
  ZipWriter writer;
  writer.AddStored("s.exe", Noise(100000)).AddDeflated("d.exe", Text(100000));
  ScratchFolder folder("kvzip");
  const auto path = folder / "stop.zip";
  WriteFile(path, writer.Build());
  ZipEntry entry;
  GetParam().ApplyTo(entry);
  ZipOpen(path, entry);
  for (int member = 0; member < 2; ++member) {
    ASSERT_EQ(entry.Status, ZipStatus::Ok);
    CollectingHook hook;
    // The hook asks to stop after its second window. ZipExtract then returns Stopped, and the hook
    // is still told once that the member ended.
    hook.StopAfter = 2;
    EXPECT_EQ(ZipExtract(entry, hook), ZipExtractResult::Stopped);
    EXPECT_EQ(hook.Windows.size(), 2u);
    EXPECT_EQ(hook.Ends, 1);
    // Moving on after a stopped member must reach the next member: the loop checks the second
    // member's open status.
    ZipNext(entry);
  }
}

struct LimitCase {
  const char* what;
  bool deflated;
  std::size_t size;
  std::uint64_t limit;
  ZipExtractResult result;
};

TEST_P(ZipExtractAt, MemberLimitCutsTheOutput) {
  const std::size_t kWindow = Window();
  // A limit of kWindow + 100 falls inside the second window. The other cases sit one byte over the
  // limit and exactly at it, to show that only output past the limit counts as a breach.
  const LimitCase cases[] = {
      {"deflated, far above", true, 300000, kWindow + 100, ZipExtractResult::Limit},
      {"stored, far above", false, 300000, kWindow + 100, ZipExtractResult::Limit},
      {"deflated, one byte above", true, 2 * kWindow + 1, 2 * kWindow, ZipExtractResult::Limit},
      {"deflated, exactly at the limit", true, 2 * kWindow, 2 * kWindow, ZipExtractResult::Ok},
      {"stored, exactly at the limit", false, 1000, 1000, ZipExtractResult::Ok},
  };
  ScratchFolder folder("kvzip");
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = Text(c.size);
    ZipWriter writer;
    if (c.deflated) {
      writer.AddDeflated("bomb.exe", data);
    } else {
      writer.AddStored("bomb.exe", data);
    }
    const ExtractedArchive result = Extract(folder, writer.Build(), c.limit);
    ASSERT_EQ(result.Members.size(), 1u);
    EXPECT_EQ(result.Members[0].Result, c.result);
    // The delivered bytes are a prefix cut at the limit. For 300000 bytes with a window of 32768,
    // the limit is 32868 and exactly 32868 bytes arrive.
    const std::size_t expected = std::min<std::size_t>(c.size, c.limit);
    EXPECT_EQ(result.Members[0].Data, Bytes(data.begin(), data.begin() + expected));
  }
}

TEST(ZipExtract, DefaultLimitsAndSizes) {
  // The defaults are 256 MiB per member and 32 KiB for each input block and window. There is no
  // shared budget, and a default budget holds 1 GiB.
  EXPECT_EQ(ZipEntry{}.MemberLimit, std::uint64_t{256} * 1024 * 1024);
  EXPECT_EQ(ZipEntry{}.InputBlockSize, 32768u);
  EXPECT_EQ(ZipEntry{}.WindowSize, 32768u);
  EXPECT_EQ(ZipEntry{}.Budget, nullptr);
  EXPECT_EQ(ZipOutputBudget{}.Remaining(), std::uint64_t{1024} * 1024 * 1024);
}

// Many directory entries that all point at the same deflated data decode it
// again and again; the shared budget ends that.
TEST_P(ZipExtractAt, SharedBudgetEndsOverlappingMembers) {
  const Bytes data = Text(100000);
  const auto compressedSize = static_cast<std::uint32_t>(RawDeflate(data).size());
  ZipWriter writer;
  writer.AddDeflated("bomb.exe", data);
  for (int i = 0; i < 40; ++i) {
    ZipMemberSpec copy;
    copy.Name = "again.exe";
    copy.Method = 8;
    // The copies hold no data of their own. A local offset of 0 and the first member's central
    // sizes make each one decode the first member's deflate stream again.
    copy.RawData = Bytes{};
    copy.LocalHeaderOffset = 0;
    copy.CentralCompressedSize = compressedSize;
    copy.CentralUncompressedSize = 100000;
    writer.Add(copy);
  }
  ScratchFolder folder("kvzip");
  const auto path = folder / "overlap.zip";
  WriteFile(path, writer.Build());

  ZipOutputBudget budget(1000000);
  ZipEntry entry;
  entry.Budget = &budget;
  GetParam().ApplyTo(entry);
  ZipOpen(path, entry);
  std::vector<ZipExtractResult> results;
  std::uint64_t delivered = 0;
  // The walk continues while the entry's status stays Ok; ZipNext ends it after the 41st entry.
  while (entry.Status == ZipStatus::Ok) {
    CollectingHook hook;
    results.push_back(ZipExtract(entry, hook));
    delivered += hook.Joined().size();
    ZipNext(entry);
  }
  ASSERT_EQ(results.size(), 41u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    // 41 entries of 100000 bytes meet a budget of 1000000: the first 10 use it up exactly, and
    // every later entry hits the limit.
    EXPECT_EQ(results[i], i < 10 ? ZipExtractResult::Ok : ZipExtractResult::Limit) << "member " << i;
  }
  EXPECT_EQ(delivered, 1000000u);
  EXPECT_EQ(budget.Remaining(), 0u);
}

// The file scanner hands the same budget to a nested archive's entry.
TEST_P(ZipExtractAt, BudgetIsSharedAcrossEntries) {
  const Bytes data = Text(100000);
  ZipWriter writer;
  writer.AddDeflated("m.exe", data);
  ScratchFolder folder("kvzip");
  const auto path = folder / "nested.zip";
  WriteFile(path, writer.Build());
  // The outer extraction takes 100000 of the 150000 bytes, leaving the inner one 50000 before it
  // meets the limit.
  ZipOutputBudget budget(150000);
  ZipEntry outer;
  ZipEntry inner;
  outer.Budget = &budget;
  inner.Budget = &budget;
  GetParam().ApplyTo(outer);
  GetParam().ApplyTo(inner);
  ZipOpen(path, outer);
  ZipOpen(path, inner);
  CollectingHook outerHook;
  CollectingHook innerHook;
  EXPECT_EQ(ZipExtract(outer, outerHook), ZipExtractResult::Ok);
  EXPECT_EQ(ZipExtract(inner, innerHook), ZipExtractResult::Limit);
  EXPECT_EQ(innerHook.Joined(), Bytes(data.begin(), data.begin() + 50000));
  // The member was cut off, so its final delivered window is not marked Last.
  EXPECT_FALSE(innerHook.Windows.back().Last);
}

// Each suite runs once for every entry of ZipSizesToTry, and ZipSizesName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Sizes, ZipExtractAt, ::testing::ValuesIn(ZipSizesToTry()),
                         [](const ::testing::TestParamInfo<ZipSizes>& info) { return ZipSizesName(info.param); });

}  // namespace
}  // namespace kv::test
