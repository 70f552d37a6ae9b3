// The scan with an imported set, inside the process: what the set finds in
// plain files and ZIP members, how it stands beside the engine's own
// findings and the allow-list, the switch that scans every file, and how a
// replaced or damaged set is taken at the next entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <span>

#include "imported/set/imported_set_builder.h"
#include "platform/files/fault_plan.h"
#include "tests/driver/driver_test_support.h"
#include "tests/imported_scan/imported_fixtures.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DigestOf;
using test::DriverHarness;
using test::EicarText;
using Lines = std::vector<std::string>;

std::span<const std::uint8_t> Span(const test::Digest& digest) { return {digest.data(), digest.size()}; }

std::string Zip(const std::string& name, const std::string& bytes) {
  const test::Bytes archive = test::ZipWriter().AddDeflated(name, test::ToBytes(bytes)).Build();
  return std::string(archive.begin(), archive.end());
}

// An ELF program's first bytes: a file no extension of the filter takes.
std::string ElfProgram() { return std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(120, '\0') + "tool body"; }

class ImportedScan : public ::testing::Test {
 protected:
  ImportedScan() {
    h_.setup.ImportedPlaces = [this](const std::string&) { return std::vector<std::string>{SetPath()}; };
    h_.context.callbacks.PassedOver = [this](const std::string& path, const std::string& reason) {
      said_.push_back(path + ": " + reason);
    };
  }

  std::string SetPath() const { return sets_.Folder() + std::string(kImportedSetFileName); }

  void AddHash(const std::string& bytes, const std::string& name, DigestType type = DigestType::Md5) {
    builder_.AddFileHash(type, Span(DigestOf(type, bytes)), bytes.size(), name, 0);
  }
  void Allow(const std::string& bytes) {
    builder_.AddAllowedHash(DigestType::Sha256, Span(DigestOf(DigestType::Sha256, bytes)), bytes.size());
  }
  void WriteSet() { ASSERT_FALSE(builder_.Write(sets_.Folder()).error); }

  Lines ScanEntry(const std::string& entry) {
    h_.report.ClearReport();
    h_.Driver().ScanResource(entry);
    return h_.Findings();
  }

  DriverHarness h_;
  test::ScratchFolder sets_;
  ImportedSetBuilder builder_;
  Lines said_;
};

TEST_F(ImportedScan, APlainFileIsFoundByItsWholeFileHashOfEachKind) {
  struct Case {
    DigestType type;
    const char* name;
  };
  for (const Case c : {Case{DigestType::Md5, "Test.Md5"}, Case{DigestType::Sha1, "Test.Sha1"},
                       Case{DigestType::Sha256, "Test.Sha256"}}) {
    AddHash(std::string("sample of ") + c.name, c.name, c.type);
    h_.tree.Write(std::string(c.name) + ".exe", std::string("sample of ") + c.name);
  }
  // The same bytes under another size are another file.
  builder_.AddFileHash(DigestType::Md5, Span(DigestOf(DigestType::Md5, "other size")), 99, "Test.WrongSize", 0);
  h_.tree.Write("wrongsize.exe", "other size");
  WriteSet();
  const std::string root = h_.tree.Folder();
  EXPECT_EQ(ScanEntry(root), (Lines{root + "Test.Md5.exe|Test.Md5", root + "Test.Sha1.exe|Test.Sha1",
                                    root + "Test.Sha256.exe|Test.Sha256"}));
  EXPECT_EQ(h_.context.counters.InfectedFound, 3u);
  EXPECT_EQ(h_.context.counters.FilesScanned, 4u);
  EXPECT_TRUE(said_.empty());
}

// The engine's finding keeps its name; the allow-list silences the file
// whoever found it, and a file on it is not counted as infected.
TEST_F(ImportedScan, TheEngineFindingStandsAndTheAllowListSilencesEverything) {
  AddHash(EicarText(), "Imported.Eicar");
  AddHash("trusted program", "Imported.Trusted");
  Allow("trusted program");
  const std::string eicar = h_.tree.Write("eicar.com", EicarText());
  const std::string trusted = h_.tree.Write("trusted.exe", "trusted program");
  WriteSet();
  EXPECT_EQ(ScanEntry(eicar), Lines{eicar + "|EICAR test file"});
  EXPECT_EQ(ScanEntry(trusted), Lines{});
  EXPECT_EQ(h_.context.counters.InfectedFound, 0u);

  ImportedSetBuilder allowEicar;
  allowEicar.AddAllowedHash(DigestType::Md5, Span(DigestOf(DigestType::Md5, EicarText())), EicarText().size());
  ASSERT_FALSE(allowEicar.Write(sets_.Folder()).error);
  EXPECT_EQ(ScanEntry(eicar), Lines{});
  EXPECT_EQ(h_.context.counters.InfectedFound, 0u);
  EXPECT_EQ(h_.context.counters.FilesScanned, 1u);
}

TEST_F(ImportedScan, ADecodedZipMemberIsReportedAsAMember) {
  AddHash("member program", "Imported.Member");
  Allow(EicarText());
  const std::string found = h_.tree.Write("found.zip", Zip("inner.exe", "member program"));
  const std::string allowed = h_.tree.Write("allowed.zip", Zip("eicar.com", EicarText()));
  const std::string unlisted = h_.tree.Write("unlisted.zip", Zip("notes.txt", "member program"));
  WriteSet();
  const std::string root = h_.tree.Folder();
  EXPECT_EQ(ScanEntry(root), (Lines{found + "|", "inner.exe|Imported.Member"}));
  EXPECT_EQ(h_.context.counters.InfectedFound, 1u);
  // Members too are scanned whatever their name once every file is.
  h_.context.options.AllFiles = true;
  EXPECT_EQ(ScanEntry(unlisted), (Lines{unlisted + "|", "notes.txt|Imported.Member"}));
  // The allowed member is not reported, though the engine knows it.
  EXPECT_EQ(ScanEntry(allowed), Lines{});
}

// Archives and documents are files too: the set's hash of the whole file
// names an archive without a walk, and its allow-list silences one.
TEST_F(ImportedScan, ArchivesAndDocumentsAreCheckedAsWholeFiles) {
  const std::string dropper = Zip("eicar.com", EicarText());
  const std::string trustedZip = Zip("eicar.com", EicarText() + "\r\n");
  const std::string macroDocument = "KARVELON-TEST-MACRO";
  AddHash(dropper, "Imported.Dropper");
  AddHash("plain document", "Imported.Document");
  AddHash(macroDocument, "Imported.Unused");
  Allow(trustedZip);
  const std::string root = h_.tree.Folder();
  h_.tree.Write("dropper.zip", dropper);
  h_.tree.Write("trusted.zip", trustedZip);
  h_.tree.Write("letter.doc", "plain document");
  h_.tree.Write("macro.doc", macroDocument);
  WriteSet();
  EXPECT_EQ(ScanEntry(root), (Lines{root + "dropper.zip|Imported.Dropper", root + "letter.doc|Imported.Document",
                                    root + "macro.doc|Karvelon test macro"}));
  EXPECT_EQ(h_.context.counters.InfectedFound, 3u);
  EXPECT_EQ(h_.context.counters.ArchivesOpened, 0u);
}

TEST_F(ImportedScan, EveryFileIsScannedOnlyWithAllFiles) {
  AddHash(ElfProgram(), "Imported.Elf");
  WriteSet();
  const std::string root = h_.tree.Folder();
  h_.tree.Write("bin/tool", ElfProgram());
  h_.tree.Write("bin/eicar.txt", EicarText());
  h_.tree.Write("bin/packed.zip", Zip("eicar.com", EicarText()));
  EXPECT_EQ(ScanEntry(root), (Lines{root + "bin/packed.zip|", "eicar.com|EICAR test file"}));
  EXPECT_EQ(h_.context.counters.FilesScanned, 1u);
  EXPECT_EQ(h_.context.counters.ArchivesOpened, 1u);

  h_.context.options.AllFiles = true;
  // The archive keeps its kind; the others are scanned as programs are.
  EXPECT_EQ(ScanEntry(root), (Lines{root + "bin/eicar.txt|EICAR test file", root + "bin/packed.zip|",
                                    root + "bin/tool|Imported.Elf", "eicar.com|EICAR test file"}));
  EXPECT_EQ(h_.context.counters.FilesSeen, 3u);
  EXPECT_EQ(h_.context.counters.FilesScanned, 3u);
  EXPECT_EQ(h_.context.counters.ArchivesOpened, 1u);
  EXPECT_EQ(h_.context.counters.InfectedFound, 3u);
}

TEST_F(ImportedScan, AReplacedSetIsTakenAtTheNextEntry) {
  const std::string file = h_.tree.Write("sample.exe", "first sample");
  ScanDriver driver = h_.Driver();
  driver.ScanResource(file);
  EXPECT_EQ(h_.Findings(), Lines{});  // no set yet

  AddHash("first sample", "Imported.First");
  WriteSet();
  h_.report.ClearReport();
  driver.ScanResource(file);
  EXPECT_EQ(h_.Findings(), Lines{file + "|Imported.First"});

  ImportedSetBuilder second;
  second.AddFileHash(DigestType::Md5, Span(DigestOf(DigestType::Md5, "first sample")), 12, "Imported.Second", 0);
  ASSERT_FALSE(second.Write(sets_.Folder()).error);
  h_.report.ClearReport();
  driver.ScanResource(file);
  EXPECT_EQ(h_.Findings(), Lines{file + "|Imported.Second"});

  fs::remove(SetPath());
  h_.report.ClearReport();
  driver.ScanResource(file);
  EXPECT_EQ(h_.Findings(), Lines{});
  EXPECT_TRUE(said_.empty());
}

// A damaged set leaves the shipped signatures working, is said once over
// any number of entries, and gives way to a good set put in its place.
TEST_F(ImportedScan, ADamagedSetIsSaidOnceAndTheShippedSignaturesWork) {
  AddHash("sample", "Imported.Sample");
  WriteSet();
  std::string damaged = test::ReadFile(SetPath());
  damaged.resize(damaged.size() / 2);
  test::WriteFile(SetPath(), damaged);
  const std::string eicar = h_.tree.Write("eicar.com", EicarText());
  const std::string sample = h_.tree.Write("sample.exe", "sample");
  ScanDriver driver = h_.Driver();
  for (int entry = 0; entry < 3; ++entry) driver.ScanResource(h_.tree.Folder());
  EXPECT_EQ(h_.Findings(), (Lines{eicar + "|EICAR test file", eicar + "|EICAR test file", eicar + "|EICAR test file"}));
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_TRUE(said_[0].starts_with(SetPath() + ": imported signatures not used")) << said_[0];
  EXPECT_FALSE(h_.context.counters.DatabaseNotLoaded);

  ImportedSetBuilder good;
  good.AddFileHash(DigestType::Md5, Span(DigestOf(DigestType::Md5, "sample")), 6, "Imported.Sample", 0);
  ASSERT_FALSE(good.Write(sets_.Folder()).error);
  h_.report.ClearReport();
  driver.ScanResource(sample);
  EXPECT_EQ(h_.Findings(), Lines{sample + "|Imported.Sample"});
}

// The whole-file read fails after the engine's windows were read: the file
// is named as not scanned to its end, not passed as clean.
TEST_F(ImportedScan, AReadErrorOfTheWholeFileIsSaid) {
  AddHash("listed program", "Imported.Listed");
  WriteSet();
  const std::string file = h_.tree.Write("listed.exe", "listed program");
  ScanDriver driver = h_.Driver();
  driver.ScanResource(file);  // the set is mapped: the entries below make the same calls
  h_.report.ClearReport();
  FaultPlan counting;
  {
    const FaultPlan::Installed installed(counting);
    driver.ScanResource(file);
  }
  ASSERT_EQ(h_.Findings(), Lines{file + "|Imported.Listed"});
  const std::vector<FileCall>& calls = counting.Calls();
  const auto lastRead = std::find(calls.rbegin(), calls.rend(), FileCall::Read);
  ASSERT_NE(lastRead, calls.rend());

  FaultPlan failing(static_cast<std::size_t>(calls.rend() - lastRead));
  h_.report.ClearReport();
  {
    const FaultPlan::Installed installed(failing);
    driver.ScanResource(file);
  }
  EXPECT_TRUE(failing.Fired());
  EXPECT_EQ(h_.context.counters.InfectedFound, 0u);
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_TRUE(said_[0].starts_with(file + ": ")) << said_[0];
  EXPECT_NE(said_[0].find(std::error_code(EIO, std::generic_category()).message()), std::string::npos) << said_[0];
}

TEST_F(ImportedScan, SeveralScanningThreadsShareTheSet) {
  Lines expected;
  for (int i = 0; i < 24; ++i) {
    const std::string bytes = "program number " + std::to_string(i);
    const std::string path = h_.tree.Write("p" + std::to_string(i) + ".exe", bytes);
    if (i % 3 == 0) {
      AddHash(bytes, "Imported.P" + std::to_string(i));
      expected.push_back(path + "|Imported.P" + std::to_string(i));
    }
  }
  WriteSet();
  std::sort(expected.begin(), expected.end());
  h_.setup.Workers = 3;
  EXPECT_EQ(ScanEntry(h_.tree.Folder()), expected);
  EXPECT_EQ(h_.context.counters.InfectedFound, 8u);
}

}  // namespace
}  // namespace kv
