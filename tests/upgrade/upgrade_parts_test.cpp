// The pieces of the upgrade on their own: member names, the [Update]
// settings, and the signed support file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "engine/database_generation.h"
#include "engine/signature_database.h"
#include "update/upgrade/member_names.h"
#include "update/upgrade/release_serial.h"
#include "update/upgrade/staged_unpack.h"
#include "update/upgrade/update_settings.h"

namespace kv {
namespace {

// Accepted names are relative and never climb out; empty names, absolute paths, drive letters,
// backslash forms, a trailing "/" and a final ".." are refused, while ".." inside a name such as
// "a..b" is fine.
TEST(MemberNames, OnlyNamesThatStayInTheProgramFolderAreUnpacked) {
  const struct {
    const char* name;
    bool allowed;
  } cases[] = {
      {"Virus.seq", true},        {"sub/file.dat", true},  {"a..b", true},           {"./x", true},
      {"", false},                {"../x", false},         {"sub/../../x", false},   {"..", false},
      {"/etc/x", false},          {"\\x", false},          {"..\\x", false},         {"sub\\..\\..\\x", false},
      {"C:x", false},             {"c:\\x", false},        {"folder/", false},       {"x/..", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemberNameStaysInFolder(c.name), c.allowed) << c.name;
  }
  // Built with its length so the embedded NUL is kept; read as a C string it would be just "x" and
  // pass.
  EXPECT_FALSE(MemberNameStaysInFolder(std::string("x\0/../y", 7)));
}

// A missing file gives the defaults; a missing Port, User or Password falls back to 21, "ftp" and
// "guest", while an empty Server, Port 0 or empty User also fall back but an empty Password stays
// empty. Section and key names ignore case and lines may end in "\r\n". A port over 65535 or one
// that is not a number gives all defaults.
TEST(UpdateSettings, SectionUpdateGivesTheServerAndLoginWithDefaultsForWhatIsMissing) {
  const struct {
    const char* file;
    UpdateSettings expected;
  } cases[] = {
      {"", {}},
      {"[Update]\r\nServer=192.0.2.7\r\nPort=2121\r\nUser=karl\r\nPassword=s3cret\r\nPassive=1\r\n",
       {"192.0.2.7", 2121, "karl", "s3cret", true}},
      {"[update]\nserver=ftp.example.org\npassive=0\n", {"ftp.example.org", 21, "ftp", "guest", false}},
      {"[Update]\nServer=\nPort=0\nUser=\nPassword=\n", {"ftp.karvelon.org", 21, "ftp", "", false}},
      {"[Update]\nPort=70000\n", {}},
      {"[Update]\nPort=ftp\nPassive=yes\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test::ScratchFolder folder;
    const auto path = folder.Path() / "KARVELON.INI";
    // The empty case writes no file, so it checks loading from a path where nothing exists.
    if (*c.file) test::WriteFile(path, c.file);
    const UpdateSettings got = LoadUpdateSettings(path.string());
    EXPECT_EQ(got.Server, c.expected.Server);
    EXPECT_EQ(got.Port, c.expected.Port);
    EXPECT_EQ(got.User, c.expected.User);
    EXPECT_EQ(got.Password, c.expected.Password);
    EXPECT_EQ(got.Passive, c.expected.Passive);
  }
}

TEST(SupportFile, KeepsTheOlderLayoutInFrontAndSignsTheSerialWithTheRest) {
  const test::Bytes archive = test::ToBytes("an archive");
  const test::Bytes bytes = test::SupportFor(archive, "hello", test::ReleaseKey(), 0, 0x0102030405060708);
  // The serial sits at bytes 1096 to 1103, after the older fields, little-endian.
  ASSERT_EQ(bytes.size(), 1168u);
  EXPECT_EQ(test::Bytes(bytes.begin() + 1096, bytes.begin() + 1104),
            (test::Bytes{0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
  // The archive is 10 bytes, so its size fits in byte 0 alone.
  EXPECT_EQ(bytes[0], archive.size());
  // Ten ASCII bytes sum to under 1271, so the two low bytes at 4 and 5 hold the whole sum.
  EXPECT_EQ(bytes[4] | bytes[5] << 8, static_cast<int>(ByteSum(archive)));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 14), std::string("hello\0", 6));

  SupportFile read;
  EXPECT_EQ(ReadSupportFile(bytes, test::ReleaseKey().publicKey, read), SupportFileCheck::Valid);
  EXPECT_EQ(read.Text, "hello");
  EXPECT_EQ(read.Hash, HashBytes(archive));
  EXPECT_EQ(ReadSupportFile(bytes, test::OtherKey().publicKey, read), SupportFileCheck::BadSignature);
  EXPECT_EQ(read.Serial, 0x0102030405060708u);
  // Flipping one bit in the size (0), the text (8), a later byte (1040) or the serial (1100, 1103)
  // each breaks the signature, so the signature covers the older layout and the serial alike.
  for (const std::size_t at : {0u, 8u, 1040u, 1100u, 1103u}) {
    test::Bytes changed = bytes;
    changed[at] ^= 1;
    EXPECT_EQ(ReadSupportFile(changed, test::ReleaseKey().publicKey, read), SupportFileCheck::BadSignature) << at;
  }
  SupportFile tooLong;
  tooLong.Text = std::string(1024, 't');
  EXPECT_FALSE(WriteSupportFile(tooLong, test::ReleaseKey().secretKey));
}

// Whole numbers from 1 to 86400 are kept as they are; empty, zero, negative, too large or not a
// number all give 60.
TEST(UpdateSettings, TimeoutIsAWholeNumberOfSecondsFrom1ToADay) {
  const struct {
    const char* value;
    std::uint32_t seconds;
  } cases[] = {{"", 60}, {"1", 1}, {"300", 300}, {"86400", 86400}, {"86401", 60}, {"0", 60}, {"-5", 60}, {"soon", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    test::ScratchFolder folder;
    const auto path = folder.Path() / "KARVELON.INI";
    test::WriteFile(path, std::string("[Update]\nTimeout=") + c.value + "\n");
    EXPECT_EQ(LoadUpdateSettings(path.string()).TimeoutSeconds, c.seconds);
  }
}

// No file reads as serial 0; otherwise only digits, with at most one final newline, are read, up
// to UINT64_MAX. Overflow, a sign, trailing text, a second newline or an empty file give nullopt.
TEST(ReleaseSerial, OnlyASerialOnItsOwnIsRead) {
  const struct {
    const char* file;  // nullptr: no file
    std::optional<std::uint64_t> serial;
  } cases[] = {
      {nullptr, 0},      {"1767225600\n", 1767225600}, {"18446744073709551615", UINT64_MAX},
      {"", std::nullopt}, {"12x\n", std::nullopt},      {"18446744073709551616\n", std::nullopt},
      {"-1\n", std::nullopt}, {"7\n\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    test::ScratchFolder folder;
    if (c.file) test::WriteFile(folder.Path() / kReleaseSerialFile, c.file);
    EXPECT_EQ(ReadInstalledSerial(folder.Folder()), c.serial);
  }
  test::ScratchFolder folder;
  // A recorded serial is read back as written.
  ASSERT_TRUE(RecordInstalledSerial(folder.Folder(), 42).Ok());
  EXPECT_EQ(ReadInstalledSerial(folder.Folder()), 42u);
}

// The signature database of the build, copied into a folder of the test's own.
class DatabaseGeneration : public ::testing::Test {
 protected:
  // The build's database files are copied so that the test can write a generation file beside them
  // without touching the build.
  void SetUp() override {
    for (const char* name : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam"}) {
      std::filesystem::copy_file(std::filesystem::path(KV_PROGRAM_DIR) / name, folder_.Path() / name);
    }
  }
  test::ScratchFolder folder_;
};

// No generation file or an even number loads the database; an odd number or text that is not a
// number gives Changing and leaves it unloaded.
TEST_F(DatabaseGeneration, TheDatabaseIsLoadedOnlyFromAnEvenGeneration) {
  const struct {
    const char* generation;  // nullptr: no file (a folder no upgrade touched)
    LoadResult result;
  } cases[] = {{nullptr, LoadResult::Ok},
               {"4\n", LoadResult::Ok},
               {"5\n", LoadResult::Changing},
               {"garbled", LoadResult::Changing}};
  // The cases share one folder and each file replaces the last, so the no-file case must stay
  // first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.generation ? c.generation : "no file");
    if (c.generation) test::WriteFile(folder_.Path() / kDatabaseGenerationFile, c.generation);
    SignatureDatabase database;
    EXPECT_EQ(database.LoadSignatures(folder_.Folder()), c.result);
    EXPECT_EQ(database.IsLoaded(), c.result == LoadResult::Ok);
  }
}

// The database is loaded at generation 2; once the file says 4, neither it nor a worker sharing
// its blocks may open the name file, since the names could now belong to other signatures.
TEST_F(DatabaseGeneration, TheNameFileMustBelongToTheGenerationOfTheSignatures) {
  test::WriteFile(folder_.Path() / kDatabaseGenerationFile, "2\n");
  SignatureDatabase database;
  ASSERT_EQ(database.LoadSignatures(folder_.Folder()), LoadResult::Ok);
  EXPECT_TRUE(database.OpenMacroNameFile(folder_.Folder()));
  SignatureDatabase worker;  // a thread of a parallel scan, sharing the blocks
  worker.ShareSignatures(database);

  test::WriteFile(folder_.Path() / kDatabaseGenerationFile, "4\n");  // an upgrade came in between

  EXPECT_FALSE(worker.OpenMacroNameFile(folder_.Folder()));
  EXPECT_FALSE(database.OpenMacroNameFile(folder_.Folder()));
}

// The archive is opened and hashed, then another file is renamed over its name; the unpacking
// reads through the open handle, so the member still holds the checked contents.
TEST(UnpackArchive, WhatIsUnpackedIsTheFileThatWasHashedNotWhatItsNameHoldsLater) {
  test::ScratchFolder folder;
  std::filesystem::create_directories(folder.Path() / "program");
  const auto archive = [](const std::string& data) {
    test::ZipWriter writer;
    writer.AddDeflated("a.bin", test::ToBytes(data));
    return writer.Build();
  };
  const test::Bytes checked = archive("the checked release");
  test::WriteFile(folder.Path() / "download", checked);
  OpenedFile opened = OpenForReading((folder.Path() / "download").string());
  ASSERT_TRUE(opened.Ok());
  ASSERT_EQ(HashOpenFile(opened.File.Get()), HashBytes(checked));
  // Someone puts another archive under the name between the check and the unpacking.
  test::WriteFile(folder.Path() / "other", archive("a swapped release"));
  // rename replaces only the name; the file already open keeps its old contents.
  std::filesystem::rename(folder.Path() / "other", folder.Path() / "download");

  ZipEntry entry;
  EXPECT_FALSE(UnpackArchive(std::move(opened), "upgrade.zip", folder.Folder() + "program/", entry, {}));

  EXPECT_EQ(test::ReadFile(folder.Path() / "program" / "a.bin"), "the checked release");
}

// Control bytes become "\x" with two upper-case hex digits ("\n" gives "\x0A", 0x7F gives "\x7F"),
// a backslash is doubled, and bytes above 0x7F are left as they are.
TEST(MemberNames, ControlCharactersAndBackslashesAreShownEscaped) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"Virus.seq", "Virus.seq"},
      {"a\nb", "a\\x0Ab"},
      {"\x1B[31m\x7F", "\\x1B[31m\\x7F"},
      {"dir\\file", "dir\\\\file"},
      {"\xE8 tutto", "\xE8 tutto"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedMemberName(c.name), c.shown) << c.shown;
}

}  // namespace
}  // namespace kv
