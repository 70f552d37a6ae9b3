// The signature matcher: every element and escape kind, window searches, the
// walk over the window and its hit list.

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "engine/signature_interpreter.h"
#include "engine/signature_matcher.h"
#include "engine/window_reader.h"
#include "tests/engine/database_builder.h"
#include "tests/engine/loaded_database.h"

namespace kv::test {
namespace {

constexpr std::uint8_t E = 98;  // escape
const std::string kHeader = "HEADER-COPY-0123456789abcdef";

// An element signature: L, the number of its bytes, then the elements.
Bytes Elements(Bytes elements) {
  elements.insert(elements.begin(), static_cast<std::uint8_t>(elements.size()));
  return elements;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// `count` bytes 1, 2, 3, ... usable as a literal run and as window bytes.
Bytes Counting(std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

// A window over exactly the given bytes, with the fields the elements read.
struct WindowSetup {
  bool ProgramMode = false;
  std::uint32_t WindowOffset = 0;
  std::uint32_t ScanEnd = 0;
  std::uint8_t WindowClass = kClassFile;
};

class TestWindow {
 public:
  explicit TestWindow(const Bytes& bytes, const WindowSetup& setup = {}) : buffer_(bytes) {
    window.Buffer = buffer_.Data();
    window.WindowSize = buffer_.Size();
    window.Count = buffer_.Size();
    window.ProgramMode = setup.ProgramMode;
    window.WindowOffset = setup.WindowOffset;
    window.ScanEnd = setup.ScanEnd;
    window.WindowClass = setup.WindowClass;
    std::copy(kHeader.begin(), kHeader.end(), window.HeaderCopy.begin());
  }
  MatchWindow window;

 private:
  ExactBuffer buffer_;
};

struct SignatureCase {
  const char* what;
  Bytes signature;
  Bytes window;
  bool matches;
  WindowSetup setup = {};
};

// Each signature alone in the entry point list, tried at the window's first
// byte; a match must also find its NameRecord right after the last element.
void RunCases(const std::vector<SignatureCase>& cases) {
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseBuilder builder;
    builder.AddListed(SignatureDatabase::kEntryPointList, c.signature, c.what);
    LoadedDatabase loaded(builder);
    TestWindow window(c.window, c.setup);
    HitList hits;
    MatchEntryList(loaded.database, window.window, hits);
    ASSERT_EQ(hits.HitCount(), c.matches ? 1u : 0u);
    if (c.matches) {
      loaded.database.DecodeVirusName(hits);
      EXPECT_EQ(loaded.database.CurrentVirusName(), c.what);
    }
  }
}

TEST(SignatureElements, PlainAndLiteralRunsAndSkips) {
  RunCases({
      {"plain signature", {1, 3, 'A', 'B', 'C'}, Text("ABCd"), true},
      {"plain signature of 0 bytes", {1, 0, 'A'}, Text("AB"), false},
      {"plain signature past the window end", {1, 3, 'A', 'B', 'C'}, Text("AB"), false},
      {"no elements match anywhere", {0}, Text("zz"), true},
      {"the example signature", {7, 3, 0x4D, 0x5A, 0x90, 0xCA, 0x62, 0x85},
       {0x4D, 0x5A, 0x90, 0x11, 0x22, 0x5F}, true},
      {"the example signature, wrong nibble", {7, 3, 0x4D, 0x5A, 0x90, 0xCA, 0x62, 0x85},
       {0x4D, 0x5A, 0x90, 0x11, 0x22, 0x6F}, false},
      {"literal run", Elements({3, 'A', 'B', 'C'}), Text("ABCd"), true},
      {"literal run differing in its last byte", Elements({3, 'A', 'B', 'C'}), Text("ABD"), false},
      {"literal run past the window end", Elements({3, 'A', 'B', 'C'}), Text("AB"), false},
      {"literal run of 0 bytes", Elements({0, 2, 'A', 'B'}), Text("AB"), false},
      {"literal run of 100 bytes", Elements(Concat({{100}, Counting(100)})), Counting(100), true},
      {"last element runs past L", {2, 3, 'a', 'b', 'c'}, Text("abc"), true},
      {"skip of 0 (200)", Elements({200, 2, 'A', 'B'}), Text("AB"), true},
      {"skip of 2", Elements({202, 1, 'C'}), Text("xyC"), true},
      {"skip of 55", Elements({255, 1, 'C'}), Concat({Bytes(55, 'x'), Text("C")}), true},
      {"skip past the window end, then a compare", Elements({205, 1, 'C'}), Text("ab"), false},
      {"skip past the window end as the last element", Elements({1, 'a', 210}), Text("ab"), true},
  });
}

TEST(SignatureElements, Escapes) {
  RunCases({
      {"nibble compare, high nibble", Elements({E, 0x85}), {0x5A, 0}, true},
      {"nibble compare, high nibble differs", Elements({E, 0x85}), {0x4A, 0}, false},
      {"nibble compare, low nibble", Elements({E, 0x05}), {0xA5, 0}, true},
      {"nibble compare, low nibble differs", Elements({E, 0x05}), {0x5A, 0}, false},
      {"nibble compare moves on by one", Elements({E, 0x05, 1, 'z'}), {0x15, 'z'}, true},
      {"nibble compare at the window end", Elements({1, 'a', E, 0x05}), Text("a"), false},
      {"flag 41 is a nibble compare", Elements({E, 0x41}), {0x31, 0}, true},
      {"flag C5 is a nibble compare", Elements({E, 0xC5}), {0x5F, 0}, true},
      {"mode check in program mode", Elements({E, 0x40, 1, 'a'}), Text("a"), true, {.ProgramMode = true}},
      {"mode check outside program mode", Elements({E, 0x40, 1, 'a'}), Text("a"), false},
      {"end distance of exactly d", Elements({1, 'a', E, 0x20, 3, 0, 8, 0}), Text("ab"), true,
       {.WindowOffset = 100, .ScanEnd = 109}},
      {"end distance one beyond d", Elements({1, 'a', E, 0x20, 3, 0, 8, 0}), Text("ab"), false,
       {.WindowOffset = 100, .ScanEnd = 110}},
      {"end distance past ScanEnd", Elements({1, 'a', E, 0x20, 3, 0, 8, 0}), Text("ab"), false,
       {.WindowOffset = 100, .ScanEnd = 100}},
      {"end distance of m + 3 bytes", Elements({E, 0x20, 5, 0, 0, 0, 0xAA, 0xBB, 1, 'a'}), Text("a"),
       true},
      {"flag 60 is an end distance", Elements({E, 0x60, 3, 0, 0, 0}), Text("a"), true},
      {"end distance comes before a routine", Elements({E, 0x32, 3, 0, 0, 0}), Text("a"), true},
      {"header switch", Elements({E, 0x10, 2, 'H', 'E'}), Text("xy"), true},
      {"header switch with low nibble 3", Elements({E, 0x13, 2, 'H', 'E'}), Text("xy"), true},
      {"header switch to the last header byte", Elements({E, 0x10, 226, 2, 'e', 'f'}), Text("xy"), true},
      {"header switch, compare past 28 bytes", Elements({E, 0x10, 227, 2, 'f', 0}), Text("xy"), false},
      {"end distance in the header copy", Elements({E, 0x10, 202, E, 0x20, 3, 0, 8, 0}), Text("x"),
       true, {.WindowOffset = 5000, .ScanEnd = 10}},
      {"built-in routine number 2", Elements({E, 0x12, 0, 2, 0}), Text("ab"), false},
      {"embedded routine is never run", Elements({E, 0x11, 0, 0xC3, 0x90}), Text("ab"), false},
      {"embedded routine with its bytes", Elements({E, 0x11, 2, 0xB0, 0x01, 0xC3, 0x90}), Text("ab"),
       false},
  });
}

TEST(SignatureElements, WindowSearch) {
  RunCases({
      {"found at the last try", Elements({0x66, 1, 'Q'}), Text("abQ"), true},
      {"given up after e - 99 tries", Elements({0x66, 1, 'Q'}), Text("abcQ"), false},
      {"widest search, last try", Elements({199, 1, 'Q'}), Concat({Bytes(99, 'x'), Text("Q")}), true},
      {"widest search, one too far", Elements({199, 1, 'Q'}), Concat({Bytes(100, 'x'), Text("Q")}),
       false},
      {"retried when the rest fails", Elements({0x65, E, 0x84, 1, 'B'}), {0x4A, 0x4B, 'B'}, true},
      {"the rest fails at every try", Elements({0x65, E, 0x84, 1, 'B'}), {0x4A, 0x4B, 'C'}, false},
      {"searched first byte 150 is a literal run", Elements(Concat({{0x65, 150}, Counting(150)})),
       Concat({Text("x"), Counting(150)}), true},
      {"searched first byte 200 is a literal run", Elements(Concat({{0x65, 200}, Counting(200)})),
       Concat({Text("x"), Counting(200)}), true},
      {"bit-6 flag after a search is a mode check", Elements({0x65, E, 0xC5, 1, 'a'}), {'a', 0}, true,
       {.ProgramMode = true}},
      {"bit-6 flag after a search is no nibble compare", Elements({0x65, E, 0xC5, 1, 'a'}),
       {0x5F, 'a'}, false},
      {"flag 60 after a search is a 2-byte mode check", Elements({0x65, E, 0x60, 1, 'a'}), Text("a"),
       true, {.ProgramMode = true}},
      {"failing mode check as the searched element", Elements({0x65, E, 0x40, 1, 'a'}), Text("a"),
       false},
      {"end distance as the searched element tries on", Elements({0x68, E, 0x20, 3, 0, 0, 0, 1, 'Z'}),
       Text("abcZ"), true, {.ScanEnd = 3}},
      {"header switch as the searched element", Elements({0x65, E, 0x10, 2, 'H', 'E'}), Text("xy"),
       true},
      {"embedded routine as the searched element", Elements({0x65, E, 0x11, 0, 0xC3, 0x90}),
       Text("xy"), false},
      {"nested searches", Elements({0x66, 1, 'A', 0x66, 1, 'B'}), Text("xAyyB"), true},
      {"nested searches, inner too far", Elements({0x66, 1, 'A', 0x66, 1, 'B'}), Text("xAyyyB"),
       false},
      {"search past the window end", Elements({0x70, 1, 'Q'}), Text("ab"), false},
  });
}

// Thirty-six nested searches of 100 places each whose last element never passes:
// without a step limit one try would take 100^36 steps.
TEST(SignatureElements, NestedSearchesGiveUpInsteadOfRunningForever) {
  Bytes body;
  for (int level = 0; level < 36; ++level) body.insert(body.end(), {199, 98, 0x20, 3, 0, 0xFF, 0xFF});
  body.insert(body.end(), {1, 'Q'});
  RunCases({{"deep nesting fails", Elements(body), Bytes(300, 'x'), false, {.ScanEnd = 1000}}});
}

// A try that runs out of steps fails, but what it was looking at when the
// steps ran out says nothing about the place: a later try of the same window,
// with steps to spare, must still match there. So the result never depends on
// the order of the tries.
TEST(SignatureElements, FailuresFromRunningOutOfStepsAreNotRemembered) {
  // A two-place search for "x", then "abcd". From position 0 the first place
  // is a detour that fails at "a"; from position 1 the signature matches in
  // five steps.
  const Bytes area = Concat({Elements({101, 1, 'x', 1, 'a', 1, 'b', 1, 'c', 1, 'd'}), NameRecord("steps")});
  TestWindow window(Text("xxabcd"));
  constexpr std::uint32_t kSteps = 5;
  ASSERT_TRUE(TrySignature(area, window.window, 0, 1, nullptr, kSteps)) << "alone, the try at 1 matches";
  SearchMemo memo;
  EXPECT_FALSE(TrySignature(area, window.window, 0, 0, &memo, kSteps)) << "the try at 0 runs out of steps";
  EXPECT_TRUE(TrySignature(area, window.window, 0, 1, &memo, kSteps)) << "after it, the try at 1 still matches";
}

// Four nested searches tried at every place of a window that almost matches:
// each place's rest is worked out once per window, not once per try.
TEST(SignatureMatcher, NestedSearchesOverAWholeWindowFinish) {
  DatabaseBuilder builder;
  builder.AddListed(0, Elements({1, 0, 199, 1, 0, 199, 1, 0, 199, 1, 0, 199, 1, 0, E, 0x01}), "nested");
  LoadedDatabase loaded(builder);
  TestWindow window(Bytes(4000, 0));
  HitList hits;
  MatchSignatures(loaded.database, window.window, hits);
  EXPECT_EQ(hits.HitCount(), 0u);
  TestWindow found(Concat({Bytes(3000, 0), {0x31}, Bytes(999, 0)}));
  MatchSignatures(loaded.database, found.window, hits);
  EXPECT_GT(hits.HitCount(), 0u);
}

// The memo passes over runs of failed tries a word at a time: the first try
// not known to fail is found across word boundaries, at the end of the range,
// and past the dense positions; another search keeps its own tries.
TEST(SearchMemo, FindsTheFirstTryNotKnownToFail) {
  SearchMemo memo;
  for (std::uint32_t position = 60; position < 200; ++position) memo.RememberFailure(1, position);
  memo.RememberFailure(1, 201);
  const std::uint32_t far = 1u << 20;
  memo.RememberFailure(1, far);
  struct Case {
    std::uint64_t search;
    std::uint32_t from, end, first;
  };
  for (const Case& c : {Case{1, 0, 300, 0}, Case{1, 60, 300, 200}, Case{1, 63, 130, 130}, Case{1, 199, 300, 200},
                        Case{1, 201, 300, 202}, Case{1, 60, 200, 200}, Case{1, far, far + 5, far + 1},
                        Case{1, 5000, 5100, 5000}, Case{2, 60, 300, 60}}) {
    EXPECT_EQ(memo.FirstNotFailed(c.search, c.from, c.end), c.first) << c.search << " from " << c.from;
  }
}

// Bytes the decryptor walk passes on: a key load and its use, then the jnz
// at offset 9.
const Bytes kDecryptorLoop = {0x8B, 0x36, 0x10, 0x00, 0x89, 0x36, 0x10, 0x00, 0x90, 0x75, 0xF7};

// A cipher pattern in the XOR form, 13 bytes from q.
const Bytes kCipherPattern = {0xEE, 0x0D, 0x20, 0xA7, 0x11, 0x22, 0x33,
                              0x44, 0x11, 0x22, 0x33, 0x44, 0xEE};

TEST(SignatureElements, BuiltInRoutines) {
  RunCases({
      {"decryptor loop, then the jnz byte", Elements({E, 0x12, 0, 0, 0, 1, 0x75}), kDecryptorLoop,
       true},
      {"decryptor loop, wrong byte after it", Elements({E, 0x12, 0, 0, 0, 1, 0x74}), kDecryptorLoop,
       false},
      {"decryptor loop absent", Elements({E, 0x12, 0, 0, 0, 1, 0x75}), {0xC8, 0, 0, 0, 0x75, 0},
       false},
      {"routine with its extra bytes", Elements({E, 0x12, 2, 0, 0, 0xAA, 0xBB, 1, 0x75}),
       kDecryptorLoop, true},
      {"cipher pattern matches at once", Elements({E, 0x12, 0, 1, 0, 3, 'Z', 'Z', 'Z'}),
       Concat({Text("x"), kCipherPattern}), true},
      {"cipher pattern after a window search", Elements({0x65, E, 0x12, 0, 1, 0, 1, 'Z'}),
       Concat({Text("x"), kCipherPattern}), true},
      {"cipher pattern absent", Elements({E, 0x12, 0, 1, 0}), Concat({Text("x"), Bytes(13, 0x90)}),
       false},
  });
}

// A database whose signatures are cut off by the end of the image, or whose
// NameRecord does not fit: each is listed but none may match or read past it.
TEST(SignatureMatcherCorruption, SignaturesCutByTheEndOfTheArea) {
  const Bytes tails[] = {
      {1},                        // plain, no length
      {1, 5, 'a'},                // plain, bytes missing
      {4, 3, 'a', 'a'},           // literal run missing a byte
      {2, E},                     // escape without flag
      {4, E, 0x20},               // end distance without m
      {6, E, 0x20, 3, 0, 9},      // end distance without all of d
      {5, E, 0x12, 0, 0},         // routine number cut
      {5, E, 0x11},               // embedded routine without n
      {1, 1, 'a'},                // plain signature matching, NameRecord missing
      {0, 0},                     // NameRecord without its name
      {0, 0, 9, 'x'},             // name longer than the area
      {9, 0x66},                  // window search without its searched element
      {9, 0x66, E},               // searched escape without flag
      {9, 0x66, 9, 'a'},          // searched literal run cut
      {20, 3, 'a', 'a', 'a', 0x66}, // elements end at L past the area
  };
  for (const Bytes& tail : tails) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    DatabaseBuilder builder;
    const std::uint16_t offset = builder.Append(tail);
    builder.AddRecord(SignatureDatabase::kEntryPointList, offset);
    builder.AddRecord('a', offset);
    LoadedDatabase loaded(builder);
    TestWindow window(Bytes(40, 'a'));
    HitList hits;
    MatchEntryList(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), 0u);
    MatchSignatures(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), 0u);
  }
}

TEST(SignatureMatcher, PositionsTried) {
  DatabaseBuilder builder;
  builder.AddListed('Z', {1, 1, 'Z'}, "Zed");
  LoadedDatabase loaded(builder);
  struct Case {
    const char* window;
    std::uint32_t hits;
  };
  const Case cases[] = {
      {"", 0}, {"Z", 0}, {"aZ", 0}, {"Za", 1}, {"ZZ", 1}, {"ZZZ", 2}, {"aaaaZa", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    TestWindow window(Text(c.window));
    HitList hits;
    hits.Add(99);  // every match starts from an empty list
    MatchSignatures(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), c.hits);
  }
}

// After a hit the next record of the list is tried at the same position, then
// the walk goes on at the next position.
TEST(SignatureMatcher, HitsInOrderOfPositionThenList) {
  DatabaseBuilder builder;
  const std::uint16_t ab = builder.AddListed('a', Elements({2, 'a', 'b'}), "AB");
  const std::uint16_t a = builder.AddListed('a', {1, 1, 'a'}, "A");
  const std::uint16_t b = builder.AddListed('b', {1, 1, 'b'}, "B");
  LoadedDatabase loaded(builder);
  TestWindow window(Text("ababx"));
  HitList hits;
  MatchSignatures(loaded.database, window.window, hits);
  const std::uint32_t expected[] = {ab, a, b, ab, a, b};
  ASSERT_EQ(hits.HitCount(), std::size(expected));
  for (std::uint32_t i = 0; i < hits.HitCount(); ++i) EXPECT_EQ(hits.Hit(i), expected[i]) << i;
  loaded.database.DecodeVirusName(hits);
  EXPECT_EQ(loaded.database.CurrentVirusName(), "AB");
}

// The records of one list start with different literals; each must still be
// tried where its own bytes are, whatever the others compare.
TEST(SignatureMatcher, RecordsSharingAnIndexByte) {
  struct Case {
    const char* window;
    std::vector<std::string> withNibble;
    std::vector<std::string> withoutNibble;
  };
  const Case cases[] = {
      {"ab.", {"AB"}, {"AB"}},
      {"ac.", {"AC"}, {"AC"}},
      {"a5.", {"A?5"}, {}},
      {"ad.", {}, {}},
      {"xxabac", {"AB", "AC"}, {"AB", "AC"}},
  };
  for (const bool nibble : {true, false}) {
    DatabaseBuilder builder;
    builder.AddListed('a', {1, 2, 'a', 'b'}, "AB");
    builder.AddListed('a', Elements({2, 'a', 'c'}), "AC");
    if (nibble) builder.AddListed('a', Elements({1, 'a', E, 0x05}), "A?5");
    LoadedDatabase loaded(builder);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.window << (nibble ? " with" : " without") << " nibble");
      TestWindow window(Text(c.window));
      HitList hits;
      MatchSignatures(loaded.database, window.window, hits);
      std::vector<std::string> names;
      for (std::uint32_t i = 0; i < hits.HitCount(); ++i) {
        HitList one;
        one.Add(hits.Hit(i));
        loaded.database.DecodeVirusName(one);
        names.push_back(loaded.database.CurrentVirusName());
      }
      EXPECT_EQ(names, nibble ? c.withNibble : c.withoutNibble);
    }
  }
}

TEST(SignatureMatcher, ClassMask) {
  struct Case {
    std::uint8_t mask;
    std::uint8_t windowClass;
    bool tried;
  };
  const Case cases[] = {
      {1, kClassProgram, true}, {1, kClassFile, false}, {2, kClassFile, true},
      {4, kClassSector, true},  {4, kClassFile, false}, {6, kClassFile, true},
      {0, kClassFile, false},   {7, kClassSector, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mask} << " " << int{c.windowClass});
    DatabaseBuilder builder;
    builder.AddListed('a', {0}, "Any", c.mask);
    builder.AddListed(SignatureDatabase::kEntryPointList, {0}, "Any", c.mask);
    LoadedDatabase loaded(builder);
    TestWindow window(Text("ab"), {.WindowClass = c.windowClass});
    HitList hits;
    MatchSignatures(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), c.tried ? 1u : 0u);
    MatchEntryList(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), c.tried ? 1u : 0u);
  }
}

TEST(SignatureMatcher, ThirtyHitsAtMost) {
  struct Case {
    const char* what;
    int signatures;
    std::string window;
  };
  const Case cases[] = {
      {"thirty at one position", 30, "aa"},
      {"thirty-first at one position", 31, "aa"},
      {"over several positions", 7, "aaaaaaaa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseBuilder builder;
    std::vector<std::uint16_t> records;
    for (int i = 0; i < c.signatures; ++i) {
      records.push_back(builder.AddListed('a', {0}, "N" + std::to_string(i)));
      builder.AddRecord(SignatureDatabase::kEntryPointList, static_cast<std::uint16_t>(records.back() - 1));
    }
    LoadedDatabase loaded(builder);
    TestWindow window(Text(c.window));
    HitList hits;
    MatchSignatures(loaded.database, window.window, hits);
    ASSERT_EQ(hits.HitCount(), 30u);
    for (std::uint32_t i = 0; i < 30; ++i) {
      EXPECT_EQ(hits.Hit(i), records[i % records.size()]) << i;
    }
    MatchEntryList(loaded.database, window.window, hits);
    EXPECT_EQ(hits.HitCount(), std::min(30u, static_cast<std::uint32_t>(c.signatures)));
  }
}

TEST(SignatureMatcher, EntryListTriesOnlyTheFirstByte) {
  DatabaseBuilder builder;
  builder.AddListed(SignatureDatabase::kEntryPointList, {1, 1, 'E'}, "Entry");
  builder.AddListed('E', {1, 1, 'E'}, "Byte");
  LoadedDatabase loaded(builder);
  struct Case {
    const char* window;
    std::uint32_t hits;
  };
  const Case cases[] = {{"", 0}, {"E", 1}, {"Ex", 1}, {"xE", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    TestWindow window(Text(c.window));
    HitList hits;
    MatchEntryList(loaded.database, window.window, hits);
    ASSERT_EQ(hits.HitCount(), c.hits);
    if (c.hits) {
      loaded.database.DecodeVirusName(hits);
      EXPECT_EQ(loaded.database.CurrentVirusName(), "Entry");
    }
  }
}

// The matcher reads a window that lies inside a larger buffer (the ZIP scan's
// entry window) only up to its Count.
TEST(SignatureMatcher, WindowInsideALargerBuffer) {
  DatabaseBuilder builder;
  builder.AddListed('v', Elements({0x70, 2, 'v', 'x'}), "Inside");
  LoadedDatabase loaded(builder);
  ExactBuffer buffer(Text("....vvvvx..."));
  MatchWindow window;
  SetMatchWindow(window, buffer.Size(), buffer.Data());
  window.Buffer = buffer.Data() + 4;
  HitList hits;
  for (std::uint32_t count : {4u, 5u}) {
    window.Count = count;
    MatchSignatures(loaded.database, window, hits);
    EXPECT_EQ(hits.HitCount(), count == 5 ? 4u : 0u) << count;
  }
}

// The index shortcuts (a record's prefix, a list's second bytes) pass over
// only what could not match: the hits equal those of trying every record of
// the byte's list at every position.
TEST(SignatureMatcher, IndexShortcutsNeverChangeTheHits) {
  std::mt19937 random(77);
  const std::uint8_t alphabet[] = {0, 1, 2, 3, 'a', 'b'};
  const auto pick = [&] { return alphabet[random() % std::size(alphabet)]; };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    DatabaseBuilder builder;
    for (int i = 0; i < 60; ++i) {
      Bytes body{static_cast<std::uint8_t>(random() % 8)};
      const std::size_t length = random() % 8;
      for (std::size_t j = 0; j < length; ++j) body.push_back(pick());
      builder.AddListed(pick(), body, "S" + std::to_string(i), static_cast<std::uint8_t>(1 + random() % 7));
    }
    LoadedDatabase loaded(builder);
    Bytes bytes(200);
    for (auto& b : bytes) b = pick();
    TestWindow window(bytes, {.WindowClass = static_cast<std::uint8_t>(1u << (random() % 3))});

    HitList expected;
    for (std::uint32_t p = 0; p + 1 < window.window.Count && !expected.IsFull(); ++p) {
      for (const IndexRecord& record : loaded.database.IndexList(bytes[p])) {
        if (expected.IsFull()) break;
        if ((record.ClassMask & window.window.WindowClass) == 0) continue;
        if (const auto name = TrySignature(loaded.database.SignatureArea(), window.window,
                                           record.SignatureOffset, p)) {
          expected.Add(*name);
        }
      }
    }
    HitList hits;
    MatchSignatures(loaded.database, window.window, hits);
    ASSERT_EQ(hits.HitCount(), expected.HitCount());
    for (std::uint32_t i = 0; i < hits.HitCount(); ++i) EXPECT_EQ(hits.Hit(i), expected.Hit(i)) << i;
  }
}

// Random databases and windows: whatever the bytes, the matchers stay inside
// their blocks (the sanitizers watch) and never hold more than 30 hits.
TEST(SignatureMatcherCorruption, RandomDatabasesAndWindows) {
  std::mt19937 random(20240611);
  const auto randomBytes = [&](std::size_t count, unsigned limit = 256) {
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % limit);
    return bytes;
  };
  ScratchFolder folder{"kv-engine"};
  for (int round = 0; round < 150; ++round) {
    const std::size_t imageSize = 8 + random() % 600;
    Bytes matrix = randomBytes(imageSize);
    matrix[4] = static_cast<std::uint8_t>(imageSize);
    matrix[5] = static_cast<std::uint8_t>(imageSize >> 8);
    const std::size_t indexSize = 1028 + random() % 300;
    matrix[6] = static_cast<std::uint8_t>(indexSize);
    matrix[7] = static_cast<std::uint8_t>(indexSize >> 8);
    Bytes index = randomBytes(indexSize);
    for (std::size_t entry = 0; entry < 257; ++entry) {
      index[entry * 4 + 1] = static_cast<std::uint8_t>(random() % 6);  // offsets mostly inside
      index[entry * 4 + 3] = 0;
    }
    WriteFile(folder.Path() / "Matrix.DLL", matrix);
    WriteFile(folder.Path() / "Virus.seq", index);
    Bytes directory = randomBytes(512);
    for (std::size_t i = 1; i < 512; i += 2) directory[i] %= 2;
    WriteFile(folder.Path() / "tbl02.dir", directory);
    WriteFile(folder.Path() / "tbl02", randomBytes(random() % 400, round % 2 ? 256 : 4));
    SignatureDatabase database;
    ASSERT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);

    TestWindow window(randomBytes(random() % 300, round % 3 ? 256 : 16),
                      {.ProgramMode = round % 2 == 0, .ScanEnd = 200});
    HitList hits;
    MatchSignatures(database, window.window, hits);
    EXPECT_LE(hits.HitCount(), 30u);
    database.DecodeVirusName(hits);
    MatchEntryList(database, window.window, hits);
    database.DecodeVirusName(hits);
    MatchMacroTree(database, window.window, hits);
    EXPECT_LE(hits.HitCount(), 30u);
    database.ReadMacroVirusName(hits);
  }
}

}  // namespace
}  // namespace kv::test
