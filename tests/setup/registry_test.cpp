// The file-backed registry and free space.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/freespace/free_space.h"
#include "platform/registry/registry.h"
#include "tests/setup/setup_test_support.h"

namespace kv {
namespace {

// The file starts with a comment and an unrelated section; the test checks that both stay as the
// file's prefix after the writes below.
TEST(Registry, KeysAndValuesRoundTripAndKeepTheRest) {
  test::ScratchFolder folder;
  const std::string file = folder.Write("registry.ini", "; kept\n[Other]\nName=value\n");
  const Registry registry(file);
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrelli\\Karvelon\\SHELL";

  EXPECT_FALSE(registry.HasKey(key));
  // The write calls return a value that tests false on success and true on failure, hence
  // ASSERT_FALSE.
  ASSERT_FALSE(registry.CreateKey(key));
  EXPECT_TRUE(registry.HasKey(key));
  EXPECT_FALSE(registry.ReadString(key, "PATH"));
  ASSERT_FALSE(registry.CreateKey(key));  // again: nothing changes
  ASSERT_FALSE(registry.SetString(key, "PATH", "/home/a b/Karvelon/"));
  // The same key and value name in lower case must overwrite the earlier value, and the check on
  // the file text confirms that only one section was added.
  ASSERT_FALSE(registry.SetString("hkey_local_machine\\software\\ostrelli\\karvelon\\shell", "path", "/x/"));

  EXPECT_EQ(registry.ReadString(key, "PATH"), "/x/");  // names match without regard to case
  EXPECT_EQ(registry.ReadString("Other", "Name"), "value");
  const std::string text = test::ReadFile(file);
  EXPECT_EQ(text.rfind("; kept\n[Other]\nName=value\n", 0), 0u) << text;
  EXPECT_EQ(text.find("[" + key + "]"), text.rfind("[" + key + "]")) << "one section per key";
}

TEST(Registry, RefusesWhatItCannotKeep) {
  test::ScratchFolder folder;
  // A registry file in a folder that does not exist, a "]" inside a key name and a line break
  // inside a value are all expected to fail.
  EXPECT_TRUE(Registry(folder.Folder() + "missing/registry.ini").CreateKey("HKEY_LOCAL_MACHINE\\A"));
  EXPECT_TRUE(Registry(folder.Folder() + "registry.ini").CreateKey("A]B"));
  EXPECT_TRUE(Registry(folder.Folder() + "registry.ini").SetString("A", "Name", "line\nbreak"));
  // A file that exists but cannot be read is never replaced.
  const std::string unreadable = folder.MakeFolder("registry-folder.ini");
  // MakeFolder puts a folder at the registry path, so the path exists but cannot be read as a
  // file.
  EXPECT_TRUE(Registry(unreadable).CreateKey("A"));
}

TEST(FreeSpace, NearestExistingFolderStandsForANewOne) {
  test::ScratchFolder folder;
  // Folder() ends in a slash, which the substr drops: the nearest existing ancestor of a missing
  // path is expected without it. Empty and relative paths give no folder and 0 free bytes.
  EXPECT_EQ(NearestExistingFolder(folder.Folder() + "new/deeper/Karvelon"), folder.Folder().substr(0, folder.Folder().size() - 1));
  EXPECT_EQ(NearestExistingFolder("/"), "/");
  EXPECT_FALSE(NearestExistingFolder(""));
  EXPECT_FALSE(NearestExistingFolder("relative/Karvelon"));
  EXPECT_GT(FreeBytesFor(folder.Folder() + "new/Karvelon"), 0u);
  EXPECT_EQ(FreeBytesFor(""), 0u);
  EXPECT_EQ(FreeBytesFor("Karvelon"), 0u);
}

}  // namespace
}  // namespace kv
