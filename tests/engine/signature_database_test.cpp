// Loading the signature database, its stored transform, and the names of
// findings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/signature_database.h"
#include "tests/engine/database_builder.h"
#include "tests/engine/loaded_database.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// One signature listed under 'A', a macro tree whose directory sends 'x' to a leaf at 0, and a
// one-name file. Each load test damages a fresh copy of these files.
DatabaseBuilder SmallDatabase() {
  DatabaseBuilder builder;
  builder.AddListed('A', {3, 2, 'A', 'B'}, "Small");
  builder.SetMacroTree({{'x', 0}}, {1, 0, 0});
  builder.SetNameFile({4, 'M', 'a', 'c', 'r'});
  return builder;
}

void Truncate(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

// Overwrites two bytes in place, low byte first, without changing the file size. The file must
// already exist, because the stream is also opened for input.
void PatchLe16(const fs::path& path, std::size_t at, std::uint16_t value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(at));
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  file.write(bytes, 2);
}

// Checks every index list up to and including the entry-point list, and that 'x' no longer leads
// to a macro tree.
void ExpectEmpty(const SignatureDatabase& database) {
  EXPECT_FALSE(database.IsLoaded());
  EXPECT_TRUE(database.SignatureArea().empty());
  EXPECT_TRUE(database.MacroTree().empty());
  for (unsigned entry = 0; entry <= SignatureDatabase::kEntryPointList; ++entry) {
    EXPECT_TRUE(database.IndexList(entry).empty());
  }
  EXPECT_EQ(database.MacroTreeStart('x'), SignatureDatabase::kNoMacroTree);
}

TEST(SignatureDatabaseLoad, ResultCodesAndWhatStaysLoaded) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    LoadResult expected;
  };
  // Worked sizes: SmallDatabase's Virus.seq is 1028 bytes of entries plus one three-byte record,
  // 1031 in all, so 1030 is one short. 1027 is one below 257 four-byte entries, and 7 is below the
  // 8-byte header.
  const Case cases[] = {
      {"intact", [](const fs::path&) {}, LoadResult::Ok},
      {"empty tbl02 is a short read, accepted", [](const fs::path& f) { Truncate(f / "tbl02", 0); },
       LoadResult::Ok},
      {"no Matrix.DLL", [](const fs::path& f) { fs::remove(f / "Matrix.DLL"); }, LoadResult::CannotOpen},
      {"no Virus.seq", [](const fs::path& f) { fs::remove(f / "Virus.seq"); }, LoadResult::CannotOpen},
      {"no Virus.seq beats a short Matrix.DLL",
       [](const fs::path& f) {
         fs::remove(f / "Virus.seq");
         Truncate(f / "Matrix.DLL", 3);
       },
       LoadResult::CannotOpen},
      {"header of 7 bytes", [](const fs::path& f) { Truncate(f / "Matrix.DLL", 7); }, LoadResult::Truncated},
      {"image shorter than its size",
       [](const fs::path& f) { Truncate(f / "Matrix.DLL", fs::file_size(f / "Matrix.DLL") - 1); },
       LoadResult::Truncated},
      {"image size below its header", [](const fs::path& f) { PatchLe16(f / "Matrix.DLL", 4, 7); },
       LoadResult::Truncated},
      {"index without its 257 entries",
       [](const fs::path& f) { PatchLe16(f / "Matrix.DLL", 6, 1027); }, LoadResult::Truncated},
      {"Virus.seq shorter than the index size",
       [](const fs::path& f) { Truncate(f / "Virus.seq", 1030); }, LoadResult::Truncated},
      {"no tbl02.dir", [](const fs::path& f) { fs::remove(f / "tbl02.dir"); },
       LoadResult::NoMemoryOrMacroFiles},
      {"no tbl02 after the program files loaded", [](const fs::path& f) { fs::remove(f / "tbl02"); },
       LoadResult::NoMemoryOrMacroFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder{"kv-engine"};
    SmallDatabase().Write(folder.Path());
    c.damage(folder.Path());
    SignatureDatabase database;
    EXPECT_EQ(database.LoadSignatures(folder.Folder()), c.expected);
    if (c.expected == LoadResult::Ok) {
      EXPECT_TRUE(database.IsLoaded());
      EXPECT_EQ(database.IndexList('A').size(), 1u);
      EXPECT_EQ(database.MacroTreeStart('x'), 0u);
    } else {
      // Every failure, including those found only after Matrix.DLL and Virus.seq were read, must
      // leave nothing loaded.
      ExpectEmpty(database);
    }
  }
}

// A failing load after a good one must drop what the first load put in as well.
TEST(SignatureDatabaseLoad, FailedReloadLeavesNothingOfTheOldDatabase) {
  ScratchFolder folder{"kv-engine"};
  SmallDatabase().Write(folder.Path());
  SignatureDatabase database;
  ASSERT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);
  fs::remove(folder.Path() / "tbl02");
  EXPECT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::NoMemoryOrMacroFiles);
  ExpectEmpty(database);
}

// FreeSignatures leaves the same empty state as a failed load, and the same database object can
// then load again.
TEST(SignatureDatabaseLoad, FreeThenLoadAgain) {
  LoadedDatabase loaded(SmallDatabase());
  loaded.database.FreeSignatures();
  ExpectEmpty(loaded.database);
  EXPECT_EQ(loaded.database.LoadSignatures(loaded.folder.Folder()), LoadResult::Ok);
  EXPECT_EQ(loaded.database.IndexList('A').size(), 1u);
}

// The stored file has byte i = i (i >= 8); the expected area bytes are worked
// out by hand from the restore rule, so a wrong boundary shows.
TEST(SignatureDatabaseLoad, TransformBoundaries) {
  struct Case {
    std::uint16_t imageSize;
    std::vector<std::pair<std::size_t, std::uint8_t>> expected;  // area offset, value
  };
  // Expected values subtract each byte's restored successor, starting from the last transformed
  // index. For size 32: 29 - 30 = 0xFF at 29, then 28 - 0xFF = 29 at 28, modulo 256. Size 40 gives
  // 0xFF at 37 and 37 at 36.
  const Case cases[] = {
      {8, {{0, 0}, {7, 0}}},
      {30, {{8, 8}, {27, 27}, {28, 28}, {29, 29}}},              // below 31: untouched
      {31, {{27, 27}, {28, 0xFF}, {29, 29}, {30, 30}}},          // 28 - 29
      {32, {{27, 27}, {28, 29}, {29, 0xFF}, {30, 30}, {31, 31}}},  // last two plain
      {40, {{37, 0xFF}, {36, 37}, {38, 38}, {39, 39}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageSize);
    ScratchFolder folder{"kv-engine"};
    SmallDatabase().Write(folder.Path());
    Bytes stored(c.imageSize);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i);
    // Bytes 4-5 carry the image size; with the all-zero 1028-byte Virus.seq written below, every
    // index entry is empty.
    stored[4] = static_cast<std::uint8_t>(c.imageSize);
    stored[5] = 0;
    stored[6] = 0x04;  // index size 1028
    stored[7] = 0x04;
    WriteFile(folder.Path() / "Matrix.DLL", stored);
    WriteFile(folder.Path() / "Virus.seq", Bytes(1028, 0));
    SignatureDatabase database;
    ASSERT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);
    const auto area = database.SignatureArea();
    ASSERT_EQ(area.size(), c.imageSize);
    // The loaded area reads zero in its 8 header bytes, not the stored sizes.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(area[i], 0) << "header byte " << i;
    for (const auto& [offset, value] : c.expected) EXPECT_EQ(area[offset], value) << offset;
  }
}

TEST(SignatureDatabaseLoad, BuilderImageRoundTrips) {
  DatabaseBuilder builder;
  Bytes body;
  // Bytes i * 37 + 11 differ from each neighbour, so subtracting the wrong successor would change
  // the result. The header bytes are left out of the comparison.
  for (int i = 0; i < 300; ++i) body.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  builder.Append(body);
  LoadedDatabase loaded(builder);
  const auto area = loaded.database.SignatureArea();
  const Bytes& plain = builder.PlainImage();
  ASSERT_EQ(area.size(), plain.size());
  EXPECT_TRUE(std::equal(area.begin() + 8, area.end(), plain.begin() + 8));
}

// Records outside Virus.seq and signatures outside the image are dropped; the
// records that are whole stay, in their order.
TEST(SignatureDatabaseLoad, IndexRecordsOutsideTheirBlocks) {
  ScratchFolder folder{"kv-engine"};
  DatabaseBuilder builder;
  const std::uint16_t first = builder.AddSignature({0}, "One");
  const std::uint16_t second = builder.AddSignature({0}, "Two");
  builder.AddRecord('a', first);
  builder.AddRecord('a', 60000);  // past the image
  builder.AddRecord('a', second, 2);
  builder.Write(folder.Path());
  Bytes sequence = builder.SequenceFile();
  // Entry 'b' lists two records of which only the first is inside the file;
  // entry 'c' starts past the end.
  const std::size_t last = sequence.size() - 3;
  // Only 'a' has records, so the file is 1028 + 9 = 1037 bytes and last is 1034; of the two
  // records 'b' claims, the second would start at 1037.
  sequence['b' * 4] = static_cast<std::uint8_t>(last);
  sequence['b' * 4 + 1] = static_cast<std::uint8_t>(last >> 8);
  sequence['b' * 4 + 2] = 2;
  sequence['c' * 4] = 0xFF;
  sequence['c' * 4 + 1] = 0xFF;
  sequence['c' * 4 + 2] = 5;
  WriteFile(folder.Path() / "Virus.seq", sequence);

  SignatureDatabase database;
  ASSERT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);
  const auto listA = database.IndexList('a');
  // Of the three records under 'a', the one pointing to 60000 is dropped; the other two keep their
  // order and the class mask 2.
  ASSERT_EQ(listA.size(), 2u);
  EXPECT_EQ(listA[0].SignatureOffset, first);
  EXPECT_EQ(listA[1].SignatureOffset, second);
  EXPECT_EQ(listA[1].ClassMask, 2);
  EXPECT_EQ(database.IndexList('b').size(), 1u);
  EXPECT_TRUE(database.IndexList('c').empty());
}

TEST(VirusNames, DecodeVirusName) {
  struct Case {
    std::string stored;
    std::string expected;
  };
  // One leading ';' or '}' is removed and nothing else: ';;Twice' keeps its second ';' and 'x;y'
  // is unchanged. 255 characters is the most the length byte holds.
  const Case cases[] = {
      {"EICAR-Test", "EICAR-Test"},
      {";Stoned", "Stoned"},
      {"}Joshi", "Joshi"},
      {"x;y", "x;y"},
      {";;Twice", ";Twice"},
      {"", ""},
      {"A", "A"},
      {";", ""},
      {"\xE8t\xE9\xFF", "\xE8t\xE9\xFF"},
      {std::string(255, 'Z'), std::string(255, 'Z')},
  };
  DatabaseBuilder builder;
  std::vector<std::uint16_t> records;
  // Each name gets its own record after a one-byte body, and AddListed returns that record's
  // offset, which serves as the hit.
  for (const Case& c : cases) records.push_back(builder.AddListed('q', {0}, c.stored));
  LoadedDatabase loaded(builder);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].stored);
    HitList hits;
    hits.Add(records[i]);
    loaded.database.DecodeVirusName(hits);
    EXPECT_EQ(loaded.database.CurrentVirusName(), cases[i].expected);
  }
}

TEST(VirusNames, DecodeVirusNameOutsideTheAreaGivesNoName) {
  DatabaseBuilder builder;
  builder.AddListed('q', {0}, "Fine");
  // This record claims 40 name bytes but has only 2 after it. Its offset is size - 4; the other
  // hits are the area's last byte or lie past the area.
  builder.Append({0, 40, 'a', 'b'});  // a name longer than what follows
  LoadedDatabase loaded(builder);
  const auto size = static_cast<std::uint32_t>(loaded.database.SignatureArea().size());
  for (std::uint32_t record : {size - 4, size - 1, size, size + 100}) {
    SCOPED_TRACE(record);
    HitList hits;
    hits.Add(record);
    loaded.database.DecodeVirusName(hits);
    EXPECT_EQ(loaded.database.CurrentVirusName(), "");
  }
}

class MacroNames : public ::testing::Test {
 protected:
  // Leaves at tree offsets 0, 3, 6 and 9 name the offsets 0, 8, 200 (past the
  // file) and 13 (a name cut short by the end of the file).
  static constexpr std::uint32_t kConcept = 1, kNpad = 4, kPastEnd = 7, kCutShort = 10;

  void SetUp() override {
    DatabaseBuilder builder;
    // An empty directory list still fills all 256 slots with 65535; these tests reach leaves only
    // through hit offsets.
    builder.SetMacroTree({}, {1, 0, 0, 1, 8, 0, 1, 200, 0, 1, 13, 0});
    builder.SetNameFile(NameFile("Concept"));
    builder.Write(folder.Path());
    ASSERT_EQ(database.LoadSignatures(folder.Folder()), LoadResult::Ok);
    ASSERT_TRUE(database.OpenMacroNameFile(folder.Folder()));
  }

  // The first name must be 7 characters, as Changed also is, so that Npad stays at offset 8 and
  // the entry at 13 stays cut short.
  static Bytes NameFile(const std::string& first) {
    Bytes names{7};
    names.insert(names.end(), first.begin(), first.end());
    names.insert(names.end(), {4, 'N', 'p', 'a', 'd', 9, 'X'});
    return names;
  }

  const std::string& Read(std::uint32_t hit) {
    HitList hits;
    hits.Add(hit);
    database.ReadMacroVirusName(hits);
    return database.CurrentMacroVirusName();
  }

  ScratchFolder folder{"kv-engine"};
  SignatureDatabase database;
};

TEST_F(MacroNames, SameOffsetIsReadOnce) {
  EXPECT_EQ(Read(kConcept), "Concept");
  EXPECT_EQ(database.NameCacheOffset(), 0);
  // The open file changes under the cache: a second finding at the same
  // offset does not read it again.
  WriteFile(folder.Path() / "tbl02.nam", NameFile("Changed"));
  EXPECT_EQ(Read(kConcept), "Concept");
  // Reading Npad moves the cache to offset 8, so the next Concept finding reads the file again and
  // sees the rewritten name.
  EXPECT_EQ(Read(kNpad), "Npad");
  EXPECT_EQ(database.NameCacheOffset(), 8);
  EXPECT_EQ(Read(kConcept), "Changed");
  database.ResetNameCache();
  EXPECT_EQ(database.NameCacheOffset(), -1);
}

TEST_F(MacroNames, UnreadableNamesAreEmptyAndNotCached) {
  struct Case {
    const char* what;
    std::uint32_t hit;
  };
  // The tree is 12 bytes plus 16 zero bytes, so hit 27 is the block's last byte and its two-byte
  // name offset would run past the block.
  const Case cases[] = {
      {"offset past the end of the file", kPastEnd},
      {"name cut short", kCutShort},
      {"hit outside the tree", 12 + 16 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first fills the cache with Concept, so the check below shows that a failed read
    // clears the cache rather than leaving it at 0.
    EXPECT_EQ(Read(kConcept), "Concept");
    EXPECT_EQ(Read(c.hit), "");
    EXPECT_EQ(database.NameCacheOffset(), -1);
  }
  // Once the file is closed, even a good offset gives an empty name and leaves the cache empty.
  database.CloseMacroNameFile();
  EXPECT_EQ(Read(kConcept), "");
  EXPECT_EQ(database.NameCacheOffset(), -1);
}

TEST(MacroNameFile, MissingFileDoesNotOpen) {
  ScratchFolder folder{"kv-engine"};
  SignatureDatabase database;
  // A fresh scratch folder holds no tbl02.nam.
  EXPECT_FALSE(database.OpenMacroNameFile(folder.Folder()));
  EXPECT_FALSE(database.IsMacroNameFileOpen());
}

}  // namespace
}  // namespace kv::test
