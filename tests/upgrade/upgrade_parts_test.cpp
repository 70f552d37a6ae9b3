// The pieces of the upgrade on their own: member names, the [Update]
// settings, and the signed support file.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "update/upgrade/member_names.h"
#include "update/upgrade/update_settings.h"

namespace kv {
namespace {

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
  EXPECT_FALSE(MemberNameStaysInFolder(std::string("x\0/../y", 7)));
}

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
    if (*c.file) test::WriteFile(path, c.file);
    const UpdateSettings got = LoadUpdateSettings(path.string());
    EXPECT_EQ(got.Server, c.expected.Server);
    EXPECT_EQ(got.Port, c.expected.Port);
    EXPECT_EQ(got.User, c.expected.User);
    EXPECT_EQ(got.Password, c.expected.Password);
    EXPECT_EQ(got.Passive, c.expected.Passive);
  }
}

TEST(SupportFile, KeepsTheOlderLayoutInFrontAndVerifiesOnlyWithTheRightKey) {
  const test::Bytes archive = test::ToBytes("an archive");
  const test::Bytes bytes = test::SupportFor(archive, "hello", test::ReleaseKey());
  ASSERT_EQ(bytes.size(), kSupportFileSize);
  EXPECT_EQ(bytes[0], archive.size());
  EXPECT_EQ(bytes[4] | bytes[5] << 8, static_cast<int>(ByteSum(archive)));
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 14), std::string("hello\0", 6));

  SupportFile read;
  EXPECT_EQ(ReadSupportFile(bytes, test::ReleaseKey().publicKey, read), SupportFileCheck::Valid);
  EXPECT_EQ(read.Text, "hello");
  EXPECT_EQ(read.Hash, HashBytes(archive));
  EXPECT_EQ(ReadSupportFile(bytes, test::OtherKey().publicKey, read), SupportFileCheck::BadSignature);
  for (const std::size_t at : {0u, 8u, 1040u, 1100u}) {
    test::Bytes changed = bytes;
    changed[at] ^= 1;
    EXPECT_EQ(ReadSupportFile(changed, test::ReleaseKey().publicKey, read), SupportFileCheck::BadSignature) << at;
  }
  SupportFile tooLong;
  tooLong.Text = std::string(1024, 't');
  EXPECT_FALSE(WriteSupportFile(tooLong, test::ReleaseKey().secretKey));
}

}  // namespace
}  // namespace kv
