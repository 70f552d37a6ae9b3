// Where the imported set is found, and how the signatures in use are told.

#include <gtest/gtest.h>

#include <filesystem>

#include "imported/set/imported_set_builder.h"
#include "scan/imported/imported_signatures.h"
#include "scan/imported/signature_description.h"
#include "tests/imported_scan/imported_fixtures.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Writes a set of one MD5 hash named `name` into `folder`.
void WriteSet(const std::string& folder, const std::string& name, std::int64_t importTime = 0) {
  // The hashed bytes are the name itself and the size is its length, so FoundName can rebuild the
  // same key from the name alone and tell which set was loaded.
  ImportedSetBuilder builder;
  const test::Digest digest = test::DigestOf(DigestType::Md5, name);
  builder.AddFileHash(DigestType::Md5, {digest.data(), digest.size()}, name.size(), name, 0);
  // The two sources set here are what the description test later expects on its "from" lines, one
  // line each, after the import time.
  builder.SetSource({importTime, {"/var/lib/clamav/main.cvd (version 62)", "/var/lib/clamav/daily.cld (version 27000)"}});
  // ASSERT_FALSE in a helper returns only from the helper; the calling test goes on and fails
  // later on its own checks.
  ASSERT_FALSE(builder.Write(folder).error);
}

// Looks up the MD5 of `name` together with its length, the same key WriteSet stored, and gives
// back the signature name found as a string.
std::string FoundName(const LoadedImportedSet& loaded, const std::string& name) {
  const test::Digest digest = test::DigestOf(DigestType::Md5, name);
  return std::string(loaded.set->FindFileHash(DigestType::Md5, name.size(), {digest.data(), digest.size()}));
}

// The program folder is passed with its trailing slash and "imported.kvi" is appended to it; the
// system folder comes second.
TEST(ImportedPlaces, TheProgramFolderComesFirstThenTheSystemFolder) {
  EXPECT_EQ(ImportedSetPlaces("/opt/karvelon/"),
            (Lines{"/opt/karvelon/imported.kvi", "/var/lib/karvelon/imported.kvi"}));
}

TEST(ImportedPlaces, TheFirstPlaceHoldingAFileIsUsedEvenWhenItIsDamaged) {
  test::ScratchFolder first;
  test::ScratchFolder second;
  const Lines places = {first / "imported.kvi", second / "imported.kvi"};
  // With neither place holding a file there is no set, and the next check shows that this is no
  // problem either.
  EXPECT_FALSE(LoadImportedSetFrom(places).set);
  EXPECT_TRUE(LoadImportedSetFrom(places).problem.empty());

  // Only the second place holds a file, so the loader passes over the empty first place and
  // reports the second path.
  WriteSet(second.Folder(), "Second");
  LoadedImportedSet loaded = LoadImportedSetFrom(places);
  ASSERT_TRUE(loaded.set);
  EXPECT_EQ(loaded.path, places[1]);
  EXPECT_EQ(FoundName(loaded, "Second"), "Second");

  // Once the first place holds a file, it wins over the set still present in the second place.
  WriteSet(first.Folder(), "First");
  loaded = LoadImportedSetFrom(places);
  ASSERT_TRUE(loaded.set);
  EXPECT_EQ(loaded.path, places[0]);

  // A damaged set does not quietly give way to an older one elsewhere.
  test::WriteFile(places[0], "not a set at all");
  loaded = LoadImportedSetFrom(places);
  EXPECT_FALSE(loaded.set);
  // The path still names the damaged file, so a report can say which file failed.
  EXPECT_EQ(loaded.path, places[0]);
  EXPECT_FALSE(loaded.problem.empty());
}

// The watch keeps the set it last loaded; Refresh gives that same set again while the file is
// unchanged, and sets the out-parameter newProblem only when a problem first appears.
TEST(ImportedPlaces, TheWatchMapsAgainOnlyWhenTheFileWasReplaced) {
  test::ScratchFolder folder;
  ImportedSetWatch watch({folder / "imported.kvi"});
  // It starts true so that the next check shows Refresh writes false into it when no file is
  // there.
  bool newProblem = true;
  EXPECT_FALSE(watch.Refresh(newProblem).set);
  EXPECT_FALSE(newProblem);

  WriteSet(folder.Folder(), "One");
  const std::shared_ptr<const ImportedSet> one = watch.Refresh(newProblem).set;
  ASSERT_TRUE(one);
  // Equal shared pointers are what show that the unchanged file was not mapped again.
  EXPECT_EQ(watch.Refresh(newProblem).set, one);  // the same file: the same mapping

  WriteSet(folder.Folder(), "Two");
  const LoadedImportedSet& two = watch.Refresh(newProblem);
  ASSERT_TRUE(two.set);
  EXPECT_NE(two.set, one);
  EXPECT_EQ(FoundName(two, "Two"), "Two");
  // The set an earlier scan still holds stays readable.
  EXPECT_EQ(FoundName({one, {}, {}}, "One"), "One");

  // Junk over the file makes Refresh give no set and raise newProblem; a second Refresh of the
  // same damaged file leaves it false.
  test::WriteFile(folder / "imported.kvi", "damaged");
  EXPECT_FALSE(watch.Refresh(newProblem).set);
  EXPECT_TRUE(newProblem);
  EXPECT_FALSE(watch.Refresh(newProblem).set);
  EXPECT_FALSE(newProblem);  // said once
}

// Two names and a trailing empty line in virus.lst count as 2 shipped signatures, so empty lines
// are not counted.
TEST(SignatureDescription, SaysWhatIsShippedAndWhatWasImported) {
  test::ScratchFolder program;
  test::ScratchFolder system;
  program.Write("virus.lst", "EICAR test file\nKarvelon test macro\n\n");
  const Lines places = {program / "imported.kvi", system / "imported.kvi"};

  // With no set in either place, the imported line names every place that was looked in.
  EXPECT_EQ(SignatureDescriptionLines(DescribeSignatures(program.Folder(), places)),
            (Lines{"Shipped signatures: 2 (" + program.Folder() + ")",
                   "Imported signatures: none (looked for " + places[0] + ", " + places[1] + ")"}));

  // Only the system place holds a set, so its path is shown with the import time in UTC, then the
  // counts by kind and one line per source.
  WriteSet(system.Folder(), "Sample", 1766019600);
  EXPECT_EQ(SignatureDescriptionLines(DescribeSignatures(program.Folder(), places)),
            (Lines{"Shipped signatures: 2 (" + program.Folder() + ")",
                   "Imported signatures: 1 (" + places[1] + ", imported 2025-12-18 01:00:00 UTC)",
                   "  file hashes: 1, section hashes: 0, body signatures: 0, allowed hashes: 0",
                   "  from /var/lib/clamav/main.cvd (version 62)",
                   "  from /var/lib/clamav/daily.cld (version 27000)"}));

  // Without virus.lst the shipped count is unknown, and the damaged first place is reported as not
  // used, so the set in the second place is never described.
  fs::remove(program / "virus.lst");
  test::WriteFile(places[0], "damaged");
  const Lines lines = SignatureDescriptionLines(DescribeSignatures(program.Folder(), places));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Shipped signatures: unknown (virus.lst cannot be read) (" + program.Folder() + ")");
  EXPECT_TRUE(lines[1].starts_with("Imported signatures: not used: " + places[0] + ": ")) << lines[1];
}

// A comma is put after every three digits from the right: 6612345 becomes 6,612,345, while 999
// stays as it is.
TEST(SignatureDescription, NumbersAreGroupedByThousands) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(6612345), "6,612,345");
}

}  // namespace
}  // namespace kv
