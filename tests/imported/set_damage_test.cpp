// Damaged imported-set files load with a clear problem (or answer nothing),
// and a write that fails at any step leaves the previous file as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "imported/set/imported_set.h"
#include "imported/set/imported_set_builder.h"
#include "imported/set/imported_set_format.h"
#include "platform/files/fault_plan.h"
#include "tests/imported/imported_fixtures.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

std::string FileName() { return std::string(kImportedSetFileName); }

// The whole of a file in one read: sets are near a megabyte (three key
// tables), too much for a byte-by-byte stream in a sanitizer build.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::filesystem::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A set with a hash of every kind and a body of every anchor.
void FillBuilder(ImportedSetBuilder& builder, std::string_view name) {
  const ByteVector bytes = BytesOf(name);
  builder.AddFileHash(DigestType::Md5, Hash(DigestType::Md5, bytes), bytes.size(), name, 1);
  builder.AddSectionHash(DigestType::Sha1, Hash(DigestType::Sha1, bytes), 512, name, 1);
  builder.AddAllowedHash(DigestType::Sha256, Hash(DigestType::Sha256, bytes), bytes.size());
  builder.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4d5a"), Gap(0, 100), Bytes("5045")}), name, 2);
  builder.AddBody(Body(BodyAnchor::EntryPoint, -10, {Bytes("e8000000")}), name, 2);
  builder.AddBody(Body(BodyAnchor::EndOfFile, 2, {Bytes("0d0a")}), name, 2);
  builder.SetSource({42, {"origin"}});
}

std::string WriteSet(const ScratchFolder& folder, std::string_view name) {
  ImportedSetBuilder builder;
  FillBuilder(builder, name);
  EXPECT_FALSE(builder.Write(folder.Folder()).error);
  return ReadWhole(folder / FileName());
}

// Loads `bytes` as a set; the problem, or "" when it loaded.
std::string LoadProblem(const ScratchFolder& folder, const std::string& bytes, std::unique_ptr<ImportedSet>* loaded = nullptr) {
  const std::string path = folder.Write("damaged.kvi", bytes);
  std::error_code error;
  std::string problem;
  auto set = ImportedSet::Load(path, error, problem);
  EXPECT_EQ(set == nullptr, static_cast<bool>(error));
  if (loaded) *loaded = std::move(set);
  return problem;
}

// Every lookup and a body match, on windows of all 0x4d and 0x0d bytes.
void Exercise(const ImportedSet& set) {
  const ByteVector digest(32, 0x11);
  for (std::size_t t = 0; t < kDigestTypeCount; ++t) {
    const auto type = static_cast<DigestType>(t);
    const auto part = std::span(digest).first(DigestLength(type));
    (void)set.FindFileHash(type, 4, part);
    (void)set.FindSectionHash(type, 512, part);
    (void)set.IsAllowed(type, 4, part);
  }
  (void)set.FileDigestTypes(4);
  const ByteVector window(kBodyWindowSize, 0x4d);
  BodyWindows windows;
  windows.fileSize = 100000;
  windows.head = window;
  windows.entry = window;
  windows.entryWindowOffset = 10000;
  windows.entryPoint = 14000;
  windows.tail = window;
  windows.tailWindowOffset = 100000 - kBodyWindowSize;
  (void)set.MatchBodies(windows);
}

TEST(ImportedSetDamage, ClearProblems) {
  ScratchFolder folder("imported");
  const std::string good = WriteSet(folder, "Test.Good");
  ASSERT_TRUE(LoadProblem(folder, good).empty());

  auto patched = [&](std::size_t at, const void* value, std::size_t length) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, value, length);
    return bytes;
  };
  const std::uint32_t version = kvi::kVersion + 1, sections = 100000;
  const std::uint64_t far = good.size();
  const std::size_t firstEntry = sizeof(kvi::Header);
  const struct {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"empty", "", "too short"},
      {"cut in the header", good.substr(0, 20), "too short"},
      {"wrong magic", patched(0, "KVISET\n\r", 8), "not an imported set"},
      {"other version", patched(8, &version, 4), "version"},
      {"table past the end", patched(12, &sections, 4), "section table"},
      {"cut in the table", good.substr(0, sizeof(kvi::Header) + 10), "section table"},
      {"section past the end", patched(firstEntry + 8, &far, 8), "outside the file"},
      {"section longer than the file", patched(firstEntry + 16, &far, 8), "outside the file"},
      {"truncated", good.substr(0, good.size() - 100), "outside the file"},
  };
  for (const auto& c : cases) EXPECT_NE(LoadProblem(folder, c.bytes).find(c.problem), std::string::npos) << c.what;

  std::error_code error;
  std::string problem;
  EXPECT_FALSE(ImportedSet::Load(folder / "missing.kvi", error, problem));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// Whatever bytes the sections hold, the set is refused or its lookups stay
// inside the map (ASan watches) and a name is never read past its section.
TEST(ImportedSetDamage, ScrambledSectionsAnswerWithoutReadingOutside) {
  ScratchFolder folder("imported");
  const std::string good = WriteSet(folder, "Test.Good");
  kvi::Header header;
  std::memcpy(&header, good.data(), sizeof header);
  const std::size_t sectionsStart = sizeof header + header.sectionCount * sizeof(kvi::SectionEntry);
  int loaded = 0;
  for (const std::uint8_t fill : {0x00, 0x4d, 0xFF}) {
    for (std::size_t stride : {1, 7, 64, 4099}) {
      std::string bytes = good;
      for (std::size_t at = sectionsStart; at < bytes.size(); at += stride) bytes[at] = static_cast<char>(fill);
      std::unique_ptr<ImportedSet> set;
      const std::string problem = LoadProblem(folder, bytes, &set);
      if (set) {
        Exercise(*set);
        ++loaded;
      } else {
        EXPECT_NE(problem.find("key table"), std::string::npos) << problem;
      }
    }
  }
  EXPECT_GT(loaded, 0);
}

TEST(ImportedSetDamage, AFailedWriteLeavesThePreviousFile) {
  ScratchFolder folder("imported");
  const std::string previous = WriteSet(folder, "Test.Previous");
  // Counts the file calls of one write, then fails each of them in turn.
  FaultPlan counting;
  {
    FaultPlan::Installed installed(counting);
    WriteSet(folder, "Test.Counting");
  }
  const std::size_t calls = counting.Calls().size();
  ASSERT_GT(calls, 5u);
  const std::string counted = ReadWhole(folder / FileName());
  for (const FaultKind kind : {FaultKind::IoError, FaultKind::NoSpace, FaultKind::ShortWrite}) {
    for (std::size_t failAt = 1; failAt <= calls; ++failAt) {
      const std::string before = ReadWhole(folder / FileName());
      FaultPlan plan(failAt, kind);
      ImportedSetBuilder builder;
      FillBuilder(builder, "Test.Next" + std::to_string(failAt));
      ImportedSetBuilder::WriteResult result;
      {
        FaultPlan::Installed installed(plan);
        result = builder.Write(folder.Folder());
      }
      const std::string after = ReadWhole(folder / FileName());
      if (result.error) {
        EXPECT_EQ(after, before) << FaultKindName(kind) << " at call " << failAt;
      } else {
        EXPECT_NE(after, before) << FaultKindName(kind) << " at call " << failAt;
        std::error_code error;
        std::string problem;
        EXPECT_TRUE(ImportedSet::Load(folder / FileName(), error, problem)) << problem;
      }
      EXPECT_EQ(folder.Listing(), FileName() + " ") << FaultKindName(kind) << " at call " << failAt;
    }
  }
  (void)previous;
  (void)counted;
}

}  // namespace
}  // namespace kv::test
