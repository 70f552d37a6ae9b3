// The file managers' "scan this" entries, written into a scratch XDG tree:
// each command line is taken apart as its file manager takes it apart
// (desktop-entry Exec quoting, a script's arguments, Thunar's %F and shell
// words) and run, with a stand-in for the scanner that records its arguments.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/filemanager/file_manager_entries.h"
#include "platform/filemanager/thunar_actions.h"
#include "platform/menuentries/menu_group.h"
#include "tests/setup/setup_test_support.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/support/files/whole_files.h"

namespace kv {
namespace {

// Selected files whose names hold what breaks careless quoting.
const std::vector<std::string> kSelected = {"/data/two words", "/data/line\nbreak", "/data/-lead",
                                            "/data/it's \"$HOME\" `id` 100%"};

// The value of `key` in `[group]` of a desktop entry file, with the general
// escapes undone.
std::string DesktopValue(const std::string& text, const std::string& group, const std::string& key) {
  const std::size_t start = text.find("[" + group + "]\n");
  if (start == std::string::npos) return "<no group>";
  const std::size_t end = text.find("\n[", start + 1);
  const std::size_t line = text.find("\n" + key + "=", start);
  if (line == std::string::npos || line > end) return "<no key>";
  const std::size_t from = line + key.size() + 2;
  const std::string raw = text.substr(from, text.find('\n', from) - from);
  std::string value;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      value += raw[i];
      continue;
    }
    const char c = raw[++i];
    value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return value;
}

// An Exec value taken apart by the desktop-entry rules: quoted arguments with
// \" \` \$ \\ escapes and %% for %, and the field code %F as the files.
std::vector<std::string> ExecArguments(const std::string& exec, const std::vector<std::string>& files) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < exec.size()) {
    if (exec[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (exec[i] == '"') {
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        word += exec[i];
        if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
      }
      ++i;
      arguments.push_back(word);
      continue;
    }
    for (; i < exec.size() && exec[i] != ' '; ++i) word += exec[i];
    if (word == "%F")
      arguments.insert(arguments.end(), files.begin(), files.end());
    else
      arguments.push_back(word);
  }
  return arguments;
}

// Thunar's way: %F becomes the files, each quoted for a shell, and the line is
// split into words as a shell splits it (command substitution refused).
std::vector<std::string> ThunarArguments(std::string command, const std::vector<std::string>& files) {
  std::string quoted;
  for (const std::string& file : files) quoted += (quoted.empty() ? "" : " ") + ShellQuote(file);
  command.replace(command.find("%F"), 2, quoted);
  wordexp_t words{};
  if (::wordexp(command.c_str(), &words, WRDE_NOCMD | WRDE_UNDEF) != 0) return {"<not shell words>"};
  std::vector<std::string> arguments(words.we_wordv, words.we_wordv + words.we_wordc);
  ::wordfree(&words);
  return arguments;
}

std::string XmlElement(const std::string& text, const std::string& name) {
  const std::size_t start = text.find("<" + name + ">");
  const std::size_t end = text.find("</" + name + ">", start);
  if (start == std::string::npos || end == std::string::npos) return "<no " + name + ">";
  std::string value = text.substr(start + name.size() + 2, end - start - name.size() - 2);
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities)
    for (std::size_t at; (at = value.find(entity)) != std::string::npos;) value.replace(at, std::string(entity).size(), character);
  return value;
}

class FileManagerEntriesTest : public testing::Test {
 protected:
  FileManagerEntriesTest() {
    // A program folder whose name holds quotes, a dollar and a percent sign.
    program_ = folder_.MakeFolder("My 'Anti' \"$Virus\" 100%") + "karvelon";
    folder_.Write("My 'Anti' \"$Virus\" 100%/karvelon", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$KV_RECORD\"\n", 0755);
    record_ = folder_ / "record";
    ::setenv("KV_RECORD", record_.c_str(), 1);
    where_ = *FileManagerLocationsFor(nullptr, nullptr, (folder_ / "home").c_str());
  }
  ~FileManagerEntriesTest() override { ::unsetenv("KV_RECORD"); }

  // Runs `argv` and returns what the stand-in recorded.
  std::vector<std::string> Run(const std::vector<std::string>& argv) {
    std::remove(record_.c_str());
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"<failed>"};
    return Recorded();
  }

  // The arguments the stand-in recorded last.
  std::vector<std::string> Recorded() const {
    std::vector<std::string> recorded;
    if (::access(record_.c_str(), F_OK) != 0) return recorded;
    const std::string bytes = test::ReadFile(record_);
    for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
      recorded.push_back(bytes.substr(start, end - start));
    return recorded;
  }

  std::vector<std::string> Expected() const {
    std::vector<std::string> expected{"--"};
    expected.insert(expected.end(), kSelected.begin(), kSelected.end());
    return expected;
  }

  test::ScratchFolder folder_;
  std::string program_;
  std::string record_;
  FileManagerLocations where_;
};

TEST_F(FileManagerEntriesTest, EachEntryStartsTheScannerWithExactlyTheSelectedFiles) {
  ASSERT_TRUE(WriteFileManagerEntries(where_, program_, "/icons/karvelon.png").empty());
  MenuGroup group(*MenuLocationsFor(nullptr, nullptr, (folder_ / "home").c_str()), "Karvelon");
  ASSERT_TRUE(group.Create().Ok());
  ASSERT_TRUE(group.AddItem({"Karvelon antivirus", program_, "/", ""},
                            OpensFiles{std::string(kScanActionTitle), std::string(kScannedMimeTypes)})
                  .Ok());
  const std::string desktopEntry = test::ReadFile(group.DesktopFiles().front());
  EXPECT_EQ(test::DesktopFileProblems(group.DesktopFiles().front()), "");
  EXPECT_EQ(DesktopValue(desktopEntry, "Desktop Entry", "MimeType"), kScannedMimeTypes);
  EXPECT_EQ(DesktopValue(desktopEntry, "Desktop Action scan", "Name"), kScanActionTitle);

  const std::string dolphin = test::ReadFile(where_.DolphinServiceMenu);
  EXPECT_EQ(::access(where_.DolphinServiceMenu.c_str(), X_OK), 0);
  const std::string thunar = test::ReadFile(where_.ThunarActions);
  EXPECT_EQ(XmlElement(thunar, "name"), kScanActionTitle);

  struct Entry {
    std::string name;
    std::vector<std::string> argv;
    bool parsed = true;  // a command line taken apart, not a script run as it is
  };
  std::vector<Entry> entries = {
      {"desktop entry", ExecArguments(DesktopValue(desktopEntry, "Desktop Entry", "Exec"), kSelected)},
      {"its action", ExecArguments(DesktopValue(desktopEntry, "Desktop Action scan", "Exec"), kSelected)},
      {"Dolphin", ExecArguments(DesktopValue(dolphin, "Desktop Action scan", "Exec"), kSelected)},
      {"Thunar", ThunarArguments(XmlElement(thunar, "command"), kSelected)},
  };
  // Nautilus, Nemo and Caja run the script itself with the files as its arguments.
  for (const std::string& script : where_.ScriptFiles) {
    std::vector<std::string> argv{script};
    argv.insert(argv.end(), kSelected.begin(), kSelected.end());
    entries.push_back({script, argv, false});
  }
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    ASSERT_FALSE(entry.argv.empty());
    if (entry.parsed) {
      EXPECT_EQ(entry.argv.front(), program_);
    }
    EXPECT_EQ(Run(entry.argv), Expected());
  }
}

TEST_F(FileManagerEntriesTest, GLibsLauncherStartsTheDesktopEntryWithTheFiles) {
  // GLib's own reading of the entry, as Nautilus, Nemo, Caja and Thunar's
  // "Open with" do it. GLib looks for the program without undoing "%%", so
  // this stand-in's folder has no "%" in its name.
  if (::access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "needs gio (Debian libglib2.0-bin)";
  const std::string program = folder_.MakeFolder("Q 'A' \"$V\"") + "karvelon";
  folder_.Write("Q 'A' \"$V\"/karvelon", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$KV_RECORD\"\n", 0755);
  MenuGroup group(*MenuLocationsFor(nullptr, nullptr, (folder_ / "home").c_str()), "Karvelon");
  ASSERT_TRUE(group.Create().Ok());
  ASSERT_TRUE(group.AddItem({"Karvelon antivirus", program, "/", ""},
                            OpensFiles{std::string(kScanActionTitle), std::string(kScannedMimeTypes)})
                  .Ok());
  std::vector<std::string> argv{"/usr/bin/gio", "launch", group.DesktopFiles().front()};
  argv.insert(argv.end(), kSelected.begin(), kSelected.end());
  ASSERT_NE(Run(argv), std::vector<std::string>{"<failed>"});
  // gio ends once it has started the program, which may not have written yet.
  for (int wait = 0; wait < 600 && Recorded() != Expected(); ++wait) ::usleep(100000);
  EXPECT_EQ(Recorded(), Expected());
}

TEST(ShippedFileManagerEntries, TheirCommandLinesStartTheInstalledScannerWithTheFiles) {
  // The Debian package's files, as the desktop and Dolphin take them apart.
  const std::pair<const char*, const char*> entries[] = {
      {"io.karvelon.Karvelon.desktop", "Desktop Entry"},
      {"io.karvelon.Karvelon.desktop", "Desktop Action scan"},
      {"karvelon-scan.desktop", "Desktop Action scan"},
  };
  std::vector<std::string> expected{"/opt/karvelon/karvelon", "--"};
  expected.insert(expected.end(), kSelected.begin(), kSelected.end());
  for (const auto& [file, group] : entries) {
    SCOPED_TRACE(std::string(file) + " [" + group + "]");
    const std::string text = test::ReadFile(std::string(KV_SOURCE_DIR "/packaging/") + file);
    EXPECT_EQ(ExecArguments(DesktopValue(text, group, "Exec"), kSelected), expected);
    EXPECT_EQ(DesktopValue(text, "Desktop Entry", "MimeType"), kScannedMimeTypes);
  }
}

TEST_F(FileManagerEntriesTest, ThunarActionIsMergedBesideTheUsersOwn) {
  const std::string users =
      "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
      "\t<unique-id>1234-1</unique-id>\n\t<command>exo-open --working-directory %f</command>\n"
      "\t<description>Example &amp; more</description>\n\t<patterns>*</patterns>\n\t<directories/>\n</action>";
  const std::string old = "<action>\n\t<name>Old</name>\n\t<unique-id>" + std::string(kThunarActionId) +
                          "</unique-id>\n\t<command>/old/karvelon %F</command>\n</action>";
  const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + old + "\n" + users +
                           "\n<!-- the user's note -->\n</actions>\n";
  folder_.Write("home/.config/Thunar/uca.xml", file);
  ASSERT_TRUE(WriteFileManagerEntries(where_, program_, "").empty());
  // And once more: an installation again replaces its action, never adds one.
  ASSERT_TRUE(WriteFileManagerEntries(where_, program_, "").empty());

  const std::string merged = test::ReadFile(where_.ThunarActions);
  EXPECT_NE(merged.find(users), std::string::npos) << merged;
  EXPECT_NE(merged.find("<!-- the user's note -->"), std::string::npos);
  EXPECT_EQ(merged.find("/old/karvelon"), std::string::npos) << merged;
  std::size_t ours = 0;
  for (std::size_t at = 0; (at = merged.find(kThunarActionId, at)) != std::string::npos; ++at) ++ours;
  EXPECT_EQ(ours, 1u) << merged;
  EXPECT_EQ(ThunarArguments(XmlElement(merged.substr(merged.find(kThunarActionId)), "command"), kSelected).front(),
            program_);
}

TEST_F(FileManagerEntriesTest, AThunarFileThatIsNotItsActionsIsLeftAlone) {
  const std::pair<const char*, std::string> cases[] = {
      {"not XML", "<actions><action>"},
      {"another root", "<?xml version=\"1.0\"?>\n<menu/>\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    folder_.Write("home/.config/Thunar/uca.xml", text);
    const std::vector<WriteStatus> failures = WriteFileManagerEntries(where_, program_, "");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.front().Path, where_.ThunarActions);
    // The other entries are written all the same.
    EXPECT_EQ(::access(where_.DolphinServiceMenu.c_str(), X_OK), 0);
    EXPECT_EQ(test::ReadFile(where_.ThunarActions), text);
  }
  // Entities are never expanded into the file (libxml2 refuses this one
  // outright, which leaves the file as it is).
  const std::string bomb =
      "<!DOCTYPE actions [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<actions><x>&c;&c;&c;&c;</x></actions>\n";
  folder_.Write("home/.config/Thunar/uca.xml", bomb);
  static_cast<void>(WriteFileManagerEntries(where_, program_, ""));
  EXPECT_LT(test::ReadFile(where_.ThunarActions).size(), bomb.size() + 1000);
}

}  // namespace
}  // namespace kv
