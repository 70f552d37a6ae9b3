// What the body matcher refuses, the key it picks, and how its elements
// match, straight on the encoded code.
#include <gtest/gtest.h>

#include "imported/body/body_code.h"
#include "tests/imported/imported_fixtures.h"

namespace kv::test {
namespace {

// Each case states whether BodyRefusal gives a reason. The cases pin the window edges: at the
// head, offset 3998 plus two bytes ends on byte 3999 and passes, while a shift of 1 pushes it one
// past. At the entry point, offset 3990 plus two bytes plus a gap of up to 8 ends at +4000 and
// passes; a gap of 9 reaches +4001 and is refused. From the end, offset 2 with two bytes ends
// exactly at the end, and offset 1 runs past it.
TEST(BodyRefusal, RefusesWhatCannotRunSafely) {
  const struct {
    const char* what;
    BodySignature signature;
    bool refused;
  } cases[] = {
      {"plain head bytes", Body(BodyAnchor::Head, 0, {Bytes("4d5a")}), false},
      {"no elements", Body(BodyAnchor::Head, 0, {}), true},
      {"only a gap", Body(BodyAnchor::Head, 0, {Gap(1, 2)}), true},
      {"one fixed byte", Body(BodyAnchor::Head, 0, {Bytes("4d")}), true},
      {"fixed bytes split by a wildcard", Body(BodyAnchor::Head, 0, {Bytes("4d"), Masked("00", "00"), Bytes("5a")}), true},
      {"a run after a bounded gap", Body(BodyAnchor::Head, 0, {Bytes("4d"), Gap(0, 8), Bytes("5a90")}), false},
      {"a run only after an unbounded gap", Body(BodyAnchor::Head, 0, {Bytes("4d"), Gap(0, kUnboundedGap), Bytes("5a90")}), true},
      {"a run, then an unbounded gap", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Gap(0, kUnboundedGap), Bytes("90")}), false},
      {"empty alternative", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), OneOf({"01", ""})}), true},
      {"no alternatives", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), OneOf({})}), true},
      {"alternatives of two lengths", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), NoneOf({"01", "0203"})}), true},
      {"masks shorter than values", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Masked("0102", "f0")}), true},
      {"gap backwards", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Gap(3, 2), Bytes("90")}), true},
      {"fixed bytes under full masks", Body(BodyAnchor::Head, 0, {Masked("4d5a", "ffff")}), false},
      {"head: before the start", Body(BodyAnchor::Head, -1, {Bytes("4d5a")}), true},
      {"head: to the window's last byte", Body(BodyAnchor::Head, 3998, {Bytes("4d5a")}), false},
      {"head: one past the window", Body(BodyAnchor::Head, 3998, {Bytes("4d5a")}, 1), true},
      {"head: a bounded gap past the window", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Gap(0, 3999)}), true},
      {"entry: 4000 before", Body(BodyAnchor::EntryPoint, -4000, {Bytes("e800")}), false},
      {"entry: 4001 before", Body(BodyAnchor::EntryPoint, -4001, {Bytes("e800")}), true},
      {"entry: ends at +4000", Body(BodyAnchor::EntryPoint, 3990, {Bytes("e800"), Gap(0, 8)}), false},
      {"entry: ends past +4000", Body(BodyAnchor::EntryPoint, 3990, {Bytes("e800"), Gap(0, 9)}), true},
      {"end: the last two bytes", Body(BodyAnchor::EndOfFile, 2, {Bytes("0d0a")}), false},
      {"end: past the end", Body(BodyAnchor::EndOfFile, 1, {Bytes("0d0a")}), true},
      {"end: shifted past the end", Body(BodyAnchor::EndOfFile, 4, {Bytes("0d0a")}, 3), true},
      {"end: 4001 before the end", Body(BodyAnchor::EndOfFile, 4001, {Bytes("0d0a")}), true},
      {"end: unbounded gap to the end", Body(BodyAnchor::EndOfFile, 4000, {Bytes("0d0a"), Gap(0, kUnboundedGap)}), false},
      {"huge offset", Body(BodyAnchor::Head, INT64_MAX, {Bytes("4d5a")}), true},
      {"huge shift", Body(BodyAnchor::EntryPoint, 0, {Bytes("4d5a")}, UINT32_MAX), true},
      {"huge gap", Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Gap(UINT32_MAX - 1, UINT32_MAX - 1), Bytes("00")}), true},
  };
  // The case's text is streamed into the failure message, so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(BodyRefusal(c.signature).has_value(), c.refused) << c.what;
  // Consecutive one-byte fixed elements join into one run (see the split key below). This
  // signature is therefore refused for its element count alone, one more than kMaxBodyElements,
  // and not for its content.
  std::vector<BodyElement> many(kMaxBodyElements + 1, Bytes("4d"));
  EXPECT_TRUE(BodyRefusal(Body(BodyAnchor::Head, 0, many)));
}

TEST(BodyKey, LongestRunAtTheNarrowestDistance) {
  // Distances trace as follows: "0000" takes 2 bytes and Gap(2,5) adds 2 to 5, so the e8 run
  // starts 4 to 7 bytes in, as checked below. The key holds four bytes even though a five-byte run
  // follows.
  const auto key = ChooseBodyKey({Bytes("0000"), Gap(2, 5), Bytes("e8112233"), Gap(1, 1), Bytes("4455667788")});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->length, 4);
  // Both four-byte runs lie after the bounded gap: the one of lesser spread wins;
  // both spread by 3, so the rarer bytes do.
  EXPECT_EQ(key->bytes[0], 0xe8);
  // distanceMin and distanceMax are the run's nearest and farthest start from the signature's
  // start: 2 + 2 = 4 and 2 + 5 = 7.
  EXPECT_EQ(key->distanceMin, 4u);
  EXPECT_EQ(key->distanceMax, 7u);
  // A Masked element whose mask is ff counts as a fixed byte, so all three elements form one
  // three-byte run.
  const auto split = ChooseBodyKey({Bytes("11"), Bytes("22"), Masked("33", "ff")});
  ASSERT_TRUE(split);  // consecutive fixed bytes make one run across elements
  EXPECT_EQ(split->length, 3);
}

// windowOffset is the file offset of the window's first byte. start is the file offset where the
// match must begin. Both default to 0 so that most cases match from the window's first byte.
bool Matches(const std::vector<BodyElement>& elements, std::string_view windowHex, std::uint64_t start = 0,
             std::uint64_t windowOffset = 0) {
  const ByteVector window = FromHex(windowHex);
  return MatchBodyCode(EncodeBodyElements(elements), window, windowOffset, start);
}

// Each row checks one element kind against a hex window. In "backtracks past a first fit", gap 0
// puts bb at index 1, but then cc is needed at index 2 where 00 stands. The matcher must retry
// with gap 3, which puts bb at 4 and cc at 5.
TEST(BodyMatch, EachElementKind) {
  const struct {
    const char* what;
    std::vector<BodyElement> elements;
    const char* window;
    bool matches;
  } cases[] = {
      {"bytes", {Bytes("aabb")}, "aabbcc", true},
      {"bytes past the window", {Bytes("aabbccdd")}, "aabbcc", false},
      {"high nibble", {Bytes("aa"), Masked("b0", "f0")}, "aabc", true},
      {"low nibble wrong", {Bytes("aa"), Masked("0c", "0f")}, "aabd", false},
      {"any byte", {Bytes("aa"), Masked("00", "00"), Bytes("cc")}, "aa99cc", true},
      {"one of", {Bytes("aa"), OneOf({"01", "bb"})}, "aabb", true},
      {"one of, none there", {Bytes("aa"), OneOf({"01", "02"})}, "aabb", false},
      {"none of", {Bytes("aa"), NoneOf({"0102", "0304"}), Bytes("ff")}, "aa0103ff", true},
      {"none of, one there", {Bytes("aa"), NoneOf({"0102", "0304"})}, "aa0304", false},
      {"gap, shortest", {Bytes("aa"), Gap(0, 3), Bytes("bb")}, "aabb", true},
      {"gap, longest", {Bytes("aa"), Gap(0, 3), Bytes("bb")}, "aa010203bb", true},
      {"gap, too long", {Bytes("aa"), Gap(0, 3), Bytes("bb")}, "aa01020304bb", false},
      {"gap, too short", {Bytes("aa"), Gap(2, 3), Bytes("bb")}, "aa01bb", false},
      {"backtracks past a first fit", {Bytes("aa"), Gap(0, 4), Bytes("bb"), Bytes("cc")}, "aabb00bbcc", true},
      {"unbounded gap to the window's end", {Bytes("aa"), Gap(0, kUnboundedGap), Bytes("ee")}, "aa00000000000000ee", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Matches(c.elements, c.window), c.matches) << c.what;
  // Offsets: the window starts at file offset 100.
  EXPECT_TRUE(Matches({Bytes("bbcc")}, "aabbcc", 101, 100));
  EXPECT_FALSE(Matches({Bytes("bbcc")}, "aabbcc", 99, 100));
  EXPECT_FALSE(Matches({Bytes("bbcc")}, "aabbcc", 200, 100));
}

TEST(BodyMatch, NestedGapsGiveUpWithinTheBudget) {
  // Five wide gaps over a window that almost matches: without a budget, this
  // would try about 4000^5 placements.
  std::vector<BodyElement> elements = {Bytes("aaaa")};
  // Each round adds a gap of 0 to 800 followed by one any-byte element. That gives 801 choices per
  // gap and five nested gaps.
  for (int i = 0; i < 5; ++i) {
    elements.push_back(Gap(0, 800));
    elements.push_back(Masked("00", "00"));
  }
  // Every window byte is 0xAA, so this last run never matches. Each placement fails, and the call
  // must return false rather than search them all.
  elements.push_back(Bytes("ffff"));
  const ByteVector window(4000, 0xAA);
  EXPECT_FALSE(MatchBodyCode(EncodeBodyElements(elements), window, 0, 0));
}

TEST(BodyMatch, OneBudgetForAllTheMatchesOfAFile) {
  const ByteVector code = EncodeBodyElements({Bytes("aa"), Gap(0, 10), Bytes("bb")});
  const ByteVector window = FromHex("aa0000000000bb");
  // The budget is a step count shared across calls, counted down by MatchBodyCode.
  BodyMatchBudget budget{100};
  ASSERT_TRUE(MatchBodyCode(code, window, 0, 0, budget));
  // Window aa 00 00 00 00 00 bb needs a gap of 5. The matcher tries gap lengths 0 through 5, which
  // is six steps, plus one for the start: 7 in all.
  const std::uint64_t oneMatch = 100 - budget.steps;  // the start and the gap lengths tried
  EXPECT_EQ(oneMatch, 1u + 6u);
  // One step short of a successful match: the match fails and the budget reads as spent.
  budget.steps = oneMatch - 1;
  EXPECT_FALSE(MatchBodyCode(code, window, 0, 0, budget));
  EXPECT_TRUE(budget.Spent());
  // A different code on the same spent budget also fails, so the budget limits all matches against
  // one file and not just one call.
  EXPECT_FALSE(MatchBodyCode(FromHex("0001aa"), window, 0, 0, budget));  // nothing more once spent
}

TEST(BodyMatch, DamagedCodeNeverMatchesNorReadsOutside) {
  const ByteVector code = EncodeBodyElements({Bytes("aabb"), Gap(0, 2), OneOf({"cc", "dd"})});
  const ByteVector window = FromHex("aabbcc");
  // The intact code matches first, so every later failure comes from the damage alone.
  ASSERT_TRUE(MatchBodyCode(code, window, 0, 0));
  // Cut inside an element (the code's element boundaries are 0, 5 and 14).
  for (std::size_t cut = 1; cut < code.size(); ++cut)
    if (cut != 5 && cut != 14) {
      // Cuts at 5 and 14 leave whole elements, and a shorter but well-formed code may still match.
      // Every other cut ends inside an element and must not match.
      EXPECT_FALSE(MatchBodyCode(std::span(code).first(cut), window, 0, 0)) << cut;
    }
  ByteVector unknown = code;
  // Offset 0 is the first element's boundary. Changing that byte must make the code fail to match
  // rather than be read some other way.
  unknown[0] = 9;
  EXPECT_FALSE(MatchBodyCode(unknown, window, 0, 0));
}

}  // namespace
}  // namespace kv::test
