// Random signature sets compiled by kvsig and loaded by the scan engine: every
// signature planted in a window is found by the engine's matchers, under the
// name it was given, in windows of several sizes, at the start, in the middle
// and flush against the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "engine/scan_engine.h"
#include "tests/kvsig/kvsig_test_support.h"
#include "tools/kvsig/body_encoder.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/signature_body.h"

namespace kv::sig::testing {
namespace {

// Program signatures start with a byte from the upper half, window filler
// comes from the lower half: nothing can match before the planted signature,
// so its hit is the first. Macro signatures start in the upper half too.
constexpr int kFillerLimit = 0x80;
// Draws random program, entry and macro signatures, writes them as kvsig source, compiles and
// dumps them against the expected normalised text, then loads the database into SignatureDatabase
// and plants each signature into filler windows. A Plan records the bytes a window must hold at
// each offset from the match position, the 28-byte header copy, and the mode and end checks the
// body needs. Generator's private builders share plan_, cursor_ and inHeader_, so Draft resets
// them before each plan. kNoByte is 0x100, outside 0..255, so it never equals a real byte and
// marks places Build fills at random.
constexpr std::size_t kNoByte = 0x100;  // a place whose byte does not matter

// endChecks pairs each end-distance token's index in body with the window cursor at that token;
// header places stay kNoByte unless tokens after "^" fix them.
struct Plan {
  bool entry = false;
  std::uint8_t classMask = 0;
  std::string name;
  Body body;
  std::vector<unsigned> window;                   // bytes from the match position
  std::array<unsigned, 28> header;                // the header copy after "^"
  bool programMode = false;
  std::vector<std::pair<std::size_t, std::size_t>> endChecks;  // token, window place
  unsigned endSlack = 0;  // ScanEnd may lie this far past the last planted byte
};

// All draws come from one mt19937 seeded with the test parameter, so each seed reproduces the same
// plans, placements and filler.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  unsigned Below(unsigned limit) { return std::uniform_int_distribution<unsigned>(0, limit - 1)(rng_); }
  // Inclusive at both ends: Between(1, 7) calls Below(7) and adds 1, giving 1..7.
  unsigned Between(unsigned low, unsigned high) { return low + Below(high - low + 1); }
  bool Chance(unsigned percent) { return Below(100) < percent; }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }

  // The first character is one of the 52 letters, a space follows only a non-space and a trailing
  // space is dropped; the loop redraws until the name is new to used, which keeps every program,
  // entry and macro name distinct so each hit can be checked by its name.
  std::string Name(std::set<std::string>& used) {
    static const std::string kChars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"$%&'()*+,-./:;<>?@[\\]^_`{|}~";
    for (;;) {
      std::string name(1, kChars[Below(52)]);
      for (unsigned i = Between(0, 40); i > 0; --i) {
        name += Chance(8) && name.back() != ' ' ? ' ' : kChars[Below(static_cast<unsigned>(kChars.size()))];
      }
      if (name.back() == ' ') name.pop_back();
      if (used.insert(name).second) return name;
    }
  }

  // Redraws until EncodeBody accepts the body, so only encodable bodies reach the source.
  Plan ProgramOrEntry(bool entry, std::uint8_t indexByte) {
    for (;;) {
      Plan plan = Draft(entry, indexByte);
      try {
        EncodeBody(plan.body);
        return plan;
      } catch (const Refusal&) {
        // Too long, or compares nothing: draw again.
      }
    }
  }

  std::vector<std::uint8_t> MacroBytes() {
    // The first byte is 0x80..0x85, in the upper half, so filler cannot start a match; most bytes
    // are 0x41..0x43, which makes shared prefixes common, and one in twenty macros is 250..600
    // bytes long.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(0x80 + Below(6))};
    const unsigned length = Chance(5) ? Between(250, 600) : Between(0, 12);
    for (unsigned i = 0; i < length; ++i) bytes.push_back(Chance(80) ? 0x41 + Below(3) : Byte());
    return bytes;
  }

 private:
  // Program bodies open with a literal starting with the index byte plus up to five random bytes;
  // entry bodies get at least one token because the count starts at 1.
  Plan Draft(bool entry, std::uint8_t indexByte) {
    plan_ = Plan();
    plan_.entry = entry;
    plan_.classMask = static_cast<std::uint8_t>(Between(1, 7));
    plan_.header.fill(kNoByte);
    cursor_ = 0;
    inHeader_ = false;

    if (!entry) {
      std::vector<std::uint8_t> first{indexByte};
      for (unsigned i = Below(6); i > 0; --i) first.push_back(Byte());
      Literal(first);
    }
    for (unsigned tokens = Between(entry ? 1 : 0, 8); tokens > 0; --tokens) AddToken();
    // A routine puts window bytes, so it is only appended while the cursor is still in the window.
    if (!inHeader_ && Chance(10)) {
      if (Chance(50)) {
        Decryptor();
      } else {
        Cipher();
      }
    }
    return plan_;
  }

  // 28 minus the cursor inside the header copy; outside it, 1000 stands for no limit.
  std::size_t HeaderLeft() const { return inHeader_ ? 28 - cursor_ : 1000; }

  // Header writes go through at(), so a place past 28 throws; window writes grow the vector and
  // fill any gap with kNoByte.
  void Put(unsigned byte) {
    if (inHeader_) {
      plan_.header.at(cursor_++) = byte;
      return;
    }
    if (plan_.window.size() <= cursor_) plan_.window.resize(cursor_ + 1, kNoByte);
    plan_.window[cursor_++] = byte;
  }

  void Push(TokenKind kind, unsigned value = 0, std::vector<std::uint8_t> bytes = {}) {
    BodyToken token;
    token.kind = kind;
    token.value = value;
    token.bytes = std::move(bytes);
    plan_.body.push_back(std::move(token));
  }

  void Literal(const std::vector<std::uint8_t>& bytes) {
    Push(TokenKind::Literal, 0, bytes);
    for (std::uint8_t b : bytes) Put(b);
  }

  void Nibble() {
    const bool high = Chance(50);
    const unsigned value = Below(16), other = Below(16);
    Push(high ? TokenKind::HighNibble : TokenKind::LowNibble, value);
    // A high-nibble token fixes the upper four bits: value 5 with other 3 puts 0x53, and the
    // low-nibble form puts 0x35.
    Put(high ? value << 4 | other : other << 4 | value);
  }

  // Resetting the cursor makes the following tokens address the header copy from its first byte;
  // window places already planted keep their bytes.
  void HeaderSwitch() {
    Push(TokenKind::HeaderSwitch);
    inHeader_ = true;
    cursor_ = 0;
  }

  void RandomLiteral(std::size_t most) {
    std::vector<std::uint8_t> bytes(Between(1, static_cast<unsigned>(std::min<std::size_t>(most, 12))));
    for (auto& b : bytes) b = Byte();
    Literal(bytes);
  }

  void AddToken() {
    const std::size_t left = HeaderLeft();
    if (left == 0) return;
    switch (Below(8)) {
      case 0: RandomLiteral(left); break;
      case 1: {
        // At most 70 bytes, and never more than the header has left.
        const unsigned count = Between(1, static_cast<unsigned>(std::min<std::size_t>(left, 70)));
        Push(TokenKind::Skip, count);
        for (unsigned i = 0; i < count; ++i) Put(kNoByte);
        break;
      }
      case 2: Nibble(); break;
      case 3:
        Push(TokenKind::ModeCheck);
        plan_.programMode = true;
        break;
      case 4:
        if (inHeader_) break;
        // Recorded before Push, so body.size() is the index the new token will take.
        plan_.endChecks.push_back({plan_.body.size(), cursor_});
        Push(TokenKind::EndDistance);
        break;
      case 5:
        if (!inHeader_) HeaderSwitch();
        break;
      default: {
        if (inHeader_) break;
        // The gap before the searched token is below tries, so it lands inside the search; what
        // follows is always something searched for: a literal, a nibble or a header switch.
        const unsigned tries = Between(2, 100);
        Push(TokenKind::WindowSearch, tries);
        for (unsigned gap = Below(tries); gap > 0; --gap) Put(kNoByte);
        const unsigned searched = Below(3);
        if (searched == 0) RandomLiteral(12);
        if (searched == 1) Nibble();
        if (searched == 2) HeaderSwitch();
        break;
      }
    }
  }

  // The second pattern of the cipher check, at q = input + 1.
  void Cipher() {
    Push(TokenKind::Cipher);
    std::array<std::uint8_t, 13> q{};
    for (;;) {
      for (auto& b : q) b = Byte();
      // q[1..3] are derived from q[4] and q[5], and q[8..11] copy q[4..7]; the loop redraws while
      // q[1] ^ q[5] ^ 0x90 equals 0xBF.
      q[1] = static_cast<std::uint8_t>(0xBF + (q[5] - 0x90));
      q[2] = static_cast<std::uint8_t>(0xA1 + (q[4] - 0x90));
      q[3] = static_cast<std::uint8_t>(0x15 + (q[5] - 0x90));
      for (int i = 0; i < 4; ++i) q[8 + i] = q[4 + i];
      if ((q[1] ^ q[5] ^ 0x90) != 0xBF) break;  // else the first pattern would be tested
    }
    // The byte at the input position is left free; q starts one byte after it.
    Put(kNoByte);
    for (std::uint8_t b : q) Put(b);
  }

  // sub r, [m] / mov [m], r with the same operand, then the loop's jnz whose
  // target lands on the start.
  void Decryptor() {
    Push(TokenKind::Decryptor);
    // 0x80 + Below(0x40) gives 0x80..0xBF, the same operand byte in both instructions, each
    // followed by the same two bytes low and high.
    const std::uint8_t modrm = static_cast<std::uint8_t>(0x80 + Below(0x40));
    const std::uint8_t low = Byte(), high = Byte();
    for (unsigned b : {0x2Bu, unsigned{modrm}, unsigned{low}, unsigned{high}, 0x89u, unsigned{modrm},
                       unsigned{low}, unsigned{high}, unsigned{kNoByte}, 0x75u, 0xF7u}) {
      Put(b);
    }
  }

  std::mt19937 rng_;
  Plan plan_;
  std::size_t cursor_ = 0;
  bool inHeader_ = false;
};

// Gives each end-distance check a distance that the planted signature meets
// when ScanEnd lies at most endSlack bytes past the last planted byte.
void SetEndDistances(Plan& plan, Generator& random) {
  // Each distance is the bytes from the check's window place to the end of the planted window,
  // plus endSlack, plus up to 9 more half the time: window size 20, place 5 and slack 100 give at
  // least 115.
  if (plan.endChecks.empty()) return;
  plan.endSlack = random.Chance(30) ? 0 : random.Between(0, 40000);
  for (auto [token, place] : plan.endChecks) {
    plan.body[token].value = static_cast<unsigned>(plan.window.size() - place) + plan.endSlack +
                             (random.Chance(50) ? 0 : random.Between(0, 9));
  }
}

struct Placement {
  // count is the window size, position the offset where the planted bytes start.
  std::size_t count, position;
};

// Flush with the start, flush with the end of a file window, somewhere in a
// decompression window. The last byte of a window never starts a signature.
// lastStart: how far from the end a signature may start at the latest (1 for
// program signatures, 0 for the tree).
std::vector<Placement> Placements(std::size_t span, bool atStartOnly, std::size_t lastStart, Generator& random) {
  // Entry signatures are placed only at offset 0; the others go at the start, flush with the end
  // of a 4000-byte window (span 30, lastStart 1 gives position 3969) and at a random place in a
  // 32768-byte or tight..5000-byte window.
  const std::size_t tight = std::max(span, lastStart + 1);
  if (atStartOnly) return {{std::max<std::size_t>(span, 1), 0}, {4000, 0}, {32768, 0}};
  std::vector<Placement> placements{{tight, 0}, {4000, std::min(4000 - span, 4000 - lastStart - 1)}};
  const std::size_t count = random.Chance(50) ? 32768 : random.Between(static_cast<unsigned>(tight), 5000);
  const std::size_t highest = std::min(count - span, count - lastStart - 1);
  placements.push_back({count, random.Between(0, static_cast<unsigned>(highest))});
  return placements;
}

struct Window {
  std::vector<std::uint8_t> bytes;
  MatchWindow match;
};

// Filler stays below kFillerLimit; each kNoByte place gets any byte; ScanEnd lies up to 999 bytes
// past the end of the window's data.
Window Build(const std::vector<unsigned>& planted, Placement at, Generator& random) {
  Window w;
  w.bytes.resize(at.count);
  for (auto& b : w.bytes) b = static_cast<std::uint8_t>(random.Below(kFillerLimit));
  for (std::size_t i = 0; i < planted.size(); ++i) {
    w.bytes[at.position + i] = static_cast<std::uint8_t>(planted[i] == kNoByte ? random.Byte() : planted[i]);
  }
  w.match.Buffer = w.bytes.data();
  w.match.WindowSize = w.match.Count = static_cast<std::uint32_t>(at.count);
  w.match.WindowOffset = random.Chance(50) ? 0 : random.Between(1, 100000);
  w.match.ScanEnd = w.match.WindowOffset + w.match.Count + random.Below(1000);
  return w;
}

// Copies one hit into a fresh list so DecodeVirusName reports only that hit's name.
std::string NameOfHit(SignatureDatabase& database, const HitList& hits, std::uint32_t index) {
  HitList one;
  one.Add(hits.Hit(index));
  database.DecodeVirusName(one);
  return database.CurrentVirusName();
}

// Names the bits in the order exe, file, sector: mask 6 gives "file+sector".
std::string ClassText(std::uint8_t mask) {
  std::string text;
  for (auto [bit, name] : {std::pair{1, "exe"}, std::pair{2, "file"}, std::pair{4, "sector"}}) {
    if (mask & bit) text += std::string(text.empty() ? "" : "+") + name;
  }
  return text;
}

class PlantedSignatures : public ::testing::TestWithParam<unsigned> {};

TEST_P(PlantedSignatures, AreFoundByTheEngine) {
  Generator random(GetParam());
  std::set<std::string> names;
  std::vector<Plan> plans;
  std::vector<std::uint8_t> indexBytes;
  // Each plan takes a distinct first byte from 0x80..0xFF; entry plans ignore theirs.
  for (unsigned b = kFillerLimit; b < 256; ++b) indexBytes.push_back(static_cast<std::uint8_t>(b));
  std::shuffle(indexBytes.begin(), indexBytes.end(), std::mt19937(GetParam()));
  for (int i = 0; i < 60; ++i) {
    const bool entry = random.Chance(25);
    Plan plan = random.ProgramOrEntry(entry, indexBytes.at(i));
    plan.name = random.Name(names);
    SetEndDistances(plan, random);
    plans.push_back(std::move(plan));
  }
  // Entry signatures that came out the same would be refused as duplicates.
  std::set<std::string> seenEntries;
  std::erase_if(plans, [&](const Plan& p) {
    return p.entry && !seenEntries.insert(FormatHexBytes(EncodeBody(p.body))).second;
  });

  std::vector<std::pair<Bytes, std::string>> macros;
  for (int i = 0; i < 60; ++i) {
    Bytes bytes = random.MacroBytes();
    // A new macro is dropped when one of the two byte strings begins with the other, so each
    // planted macro's name is the one expected.
    const bool conflicts = std::any_of(macros.begin(), macros.end(), [&](const auto& m) {
      const std::size_t shorter = std::min(m.first.size(), bytes.size());
      return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shorter), m.first.begin());
    });
    if (!conflicts) macros.push_back({bytes, random.Name(names)});
  }

  std::string source, expectedDump;
  for (const Plan& p : plans) {
    const std::string head = std::string(p.entry ? "entry " : "program ") + ClassText(p.classMask) + " " + p.name;
    source += head + " = " + FormatBody(p.body) + "\n";
    expectedDump += head + " = " + FormatBody(NormaliseBody(p.body)) + "\n";
  }
  for (const auto& [bytes, name] : macros) source += "macro " + name + " = " + FormatHexBytes(bytes) + "\n";
  // Pairs sort by their bytes first, giving the byte order the dump prints macros in, while the
  // source keeps draw order.
  std::sort(macros.begin(), macros.end());
  for (const auto& [bytes, name] : macros) expectedDump += "macro " + name + " = " + FormatHexBytes(bytes) + "\n";

  ScratchFolder folder;
  WriteDatabase(Compile(source), folder.Path());
  EXPECT_EQ(DumpDatabase(folder.Path()), expectedDump);
  const std::string programFolder = folder.Folder();
  SignatureDatabase database;
  ASSERT_EQ(database.LoadSignatures(programFolder), LoadResult::Ok);
  ASSERT_TRUE(database.OpenMacroNameFile(programFolder));

  HitList hits;
  for (const Plan& p : plans) {
    // lastStart 1 keeps the window's last byte from starting a program signature.
    for (Placement at : Placements(p.window.size(), p.entry, 1, random)) {
      Window w = Build(p.window, at, random);
      for (std::size_t i = 0; i < 28; ++i) {
        w.match.HeaderCopy[i] = static_cast<std::uint8_t>(p.header[i] == kNoByte ? random.Byte() : p.header[i]);
      }
      std::vector<std::uint8_t> bits;
      for (std::uint8_t bit : {1, 2, 4}) {
        if (p.classMask & bit) bits.push_back(bit);
      }
      // One of the plan's class bits, picked at random, so every class in the mask gets exercised.
      w.match.WindowClass = bits[random.Below(static_cast<unsigned>(bits.size()))];
      // Forced on when the body has a mode check; otherwise random, so a body without one must
      // match in either mode.
      w.match.ProgramMode = p.programMode || random.Chance(50);
      // Puts ScanEnd at most endSlack bytes past the last planted byte, which every distance from
      // SetEndDistances covers.
      if (!p.endChecks.empty()) {
        w.match.ScanEnd = static_cast<std::uint32_t>(w.match.WindowOffset + at.position + p.window.size() +
                                                     random.Between(0, p.endSlack));
      }
      const std::string where = p.name + " = " + FormatBody(p.body) + " in " + std::to_string(at.count) +
                                " bytes at " + std::to_string(at.position);
      if (p.entry) {
        // Several entry signatures may hit the same window, so any hit carrying the plan's name is
        // enough.
        MatchEntryList(database, w.match, hits);
        bool named = false;
        for (std::uint32_t i = 0; i < hits.HitCount(); ++i) named = named || NameOfHit(database, hits, i) == p.name;
        EXPECT_TRUE(named) << where;
      } else {
        // Filler lies below 0x80 and program signatures start above it, so the first hit must be
        // this plan's.
        MatchSignatures(database, w.match, hits);
        ASSERT_GE(hits.HitCount(), 1u) << where;
        database.DecodeVirusName(hits);
        EXPECT_EQ(database.CurrentVirusName(), p.name) << where;
      }
    }
  }

  for (const auto& [bytes, name] : macros) {
    std::vector<unsigned> planted(bytes.begin(), bytes.end());
    // lastStart 0 lets a macro end flush against the window's last byte.
    for (Placement at : Placements(bytes.size(), false, 0, random)) {
      Window w = Build(planted, at, random);
      MatchMacroTree(database, w.match, hits);
      ASSERT_GE(hits.HitCount(), 1u) << name << " in " << at.count << " bytes at " << at.position;
      database.ReadMacroVirusName(hits);
      EXPECT_EQ(database.CurrentMacroVirusName(), name) << at.count << " bytes at " << at.position;
    }
  }
  database.CloseMacroNameFile();
  database.FreeSignatures();
}

// Seeds 1 to 12, each case named Seed plus its seed.
INSTANTIATE_TEST_SUITE_P(Seeds, PlantedSignatures, ::testing::Range(1u, 13u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kv::sig::testing
