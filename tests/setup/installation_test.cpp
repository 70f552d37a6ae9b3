// Installations from a setup folder made by kvdist's code into scratch
// destinations: what a successful run leaves, and that every failure leaves
// an earlier installation exactly as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"
#include "platform/menuentries/menu_group.h"
#include "platform/profile/profile_file.h"
#include "platform/registry/registry.h"
#include "tests/setup/setup_test_support.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv {
namespace {

using test::Exists;
using test::ReadFile;

class InstallationTest : public testing::Test {
 protected:
  void SetUp() override { fixture.MakeSetup(); }

  // Reaps every child that has already exited, without blocking: waitpid returns 0 while children
  // still run and -1 once there are none, and either ends the loop.
  void TearDown() override {
    // Reap the stub scanners started by the runs.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Builds the fixture's request for the destination, lets the optional edit change it, and runs a
  // fresh Installation against the shared view and services. The view keeps its events across
  // calls, so a test that installs twice sees both runs unless it resets the view.
  InstallOutcome Install(const std::string& destination, const std::function<void(InstallRequest&)>& edit = {}) {
    InstallRequest request = fixture.Request(destination);
    if (edit) edit(request);
    Installation installation(view, fixture.services);
    // installation_ points at the live object only while Run executes, so an arranged callback
    // such as the abort in AbortDuringTheCopy can reach it; it is cleared before the local object
    // is destroyed so nothing keeps a dangling pointer.
    installation_ = &installation;
    const InstallOutcome outcome = installation.Run(request);
    installation_ = nullptr;
    // Whatever the outcome, the Installation must report that it is no longer installing once Run
    // has returned.
    EXPECT_FALSE(installation.Installing());
    return outcome;
  }

  // Reads the message from the setup folder's own langua.ge in language 2, the language
  // FullInstallation finds saved in the settings, so the expected error text comes from the same
  // catalogue the installation shows.
  std::string CatalogueText(MessageNumber number) const {
    MessageCatalogue catalogue(fixture.setup.Folder() + "langua.ge");
    catalogue.SetLanguageNumber(2);
    return catalogue.GetDisplayText(number);
  }

  // An earlier installation: old bytes under the installed names, a file of
  // the user's own, and its menu entry under the name a new one would take.
  std::string OldInstallation() {
    // The old executable prints "old" and the other two files differ from the new ones, so any
    // byte the failed run left changed shows up in the snapshot comparison.
    const std::string destination = fixture.target.MakeFolder("Karvelon");
    fixture.target.Write("Karvelon/karvelon", "#!/bin/sh\necho old\n", 0755);
    fixture.target.Write("Karvelon/data.bin", "old data");
    fixture.target.Write("Karvelon/List.cfg", "/home/\n");
    // The group has the name a new installation uses, and its item points at /old/, so a failed
    // run that rewrote the menu would change MenuFiles().
    MenuGroup group(fixture.services.Menus, "Karvelon");
    EXPECT_TRUE(group.Create().Ok());
    EXPECT_TRUE(group.AddItem({"Karvelon antivirus", "/old/karvelon", "/old/", ""}).Ok());
    return destination;
  }

  // Every menu file, by path below the home folder.
  std::map<std::string, std::string> MenuFiles() const { return test::Snapshot(fixture.home.Folder() + ".local"); }

  // The Install button's state as the installation left it: "enabled: 1" or "enabled: 0".
  std::string LastEnabled() const {
    // Walks the events from the newest back; rfind with position 0 is a prefix test, so the last
    // "enabled: " event wins.
    for (auto event = view.events.rbegin(); event != view.events.rend(); ++event)
      if (event->rfind("enabled: ", 0) == 0) return *event;
    return "<never set>";
  }

  // Returns "<missing>" instead of an empty optional so a failed comparison prints a readable
  // value.
  std::string Registered(std::string_view key, std::string_view name) const {
    return Registry(fixture.RegistryFile()).ReadString(key, name).value_or("<missing>");
  }

  test::SetupFixture fixture;
  test::RecordingView view;
  // Non-owning and set only by Install; FailingInstallation passes it by reference to the arranged
  // callbacks.
  Installation* installation_ = nullptr;
};

TEST_F(InstallationTest, FullInstallation) {
  const std::string destination = fixture.target.Folder() + "Karvelon";
  // ASSERT stops the test here on a wrong outcome, printing every recorded event, since the later
  // checks would only add noise.
  ASSERT_EQ(Install(destination), InstallOutcome::Installed) << testing::PrintToString(view.events);
  EXPECT_TRUE(view.Errors().empty()) << testing::PrintToString(view.Errors());

  for (const char* name : {"karvelon", "langua.ge", "data.bin"})
    EXPECT_EQ(ReadFile(destination + "/" + name), ReadFile(fixture.ProgramFile(name))) << name;
  // Masks out every permission bit but owner_exec, so the check passes only if the installed
  // program can be run by its owner.
  EXPECT_EQ(std::filesystem::status(destination + "/karvelon").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);

  // Default 0 means a missing Langue/Setup entry fails the check instead of passing by accident.
  EXPECT_EQ(ProfileFile(fixture.SettingsFile()).ReadInteger("Langue", "Setup", 0), 2);
  EXPECT_EQ(Registered(kShellKey, "SHELL"), destination + "/KVSHELL.DLL");
  EXPECT_EQ(Registered(kShellKey, "PATH"), destination + "/");
  EXPECT_EQ(Registered(kDriverKey, "StaticVxD"), destination + "/KARVELON.VXD");

  MenuGroup group(fixture.services.Menus, "Karvelon");
  // The desktop file id joins "karvelon-", the group's slug and the title's slug: group "Karvelon"
  // and title "Karvelon antivirus" give karvelon-karvelon-karvelon-antivirus.desktop.
  const std::string entry = fixture.services.Menus.Applications + "karvelon-karvelon-karvelon-antivirus.desktop";
  EXPECT_EQ(test::DesktopFileProblems(entry), "");
  EXPECT_EQ(test::DesktopFileProblems(group.DirectoryFile()), "");
  // The program is quoted and followed by a quoted "--" before %F, so file names passed by the
  // menu cannot be read as options.
  EXPECT_NE(ReadFile(entry).find("Exec=\"" + destination + "/karvelon\" \"--\" %F\n"), std::string::npos)
      << ReadFile(entry);
  // The file managers' entries start the installed scanner.
  const FileManagerLocations& managers = fixture.services.FileManagers;
  // Each file manager's integration file must name the scanner inside the new destination.
  for (const std::string& file : {managers.DolphinServiceMenu, managers.ScriptFiles.front(), managers.ThunarActions})
    EXPECT_NE(ReadFile(file).find(destination + "/karvelon"), std::string::npos) << file;
  EXPECT_NE(ReadFile(entry).find("\nIcon=" + destination + "/karvelon.png\n"), std::string::npos) << ReadFile(entry);
  EXPECT_NE(ReadFile(group.MenuFile()).find("karvelon-karvelon-karvelon-antivirus.desktop"), std::string::npos);

  // A second run proposes this folder.
  EXPECT_EQ(RecordedInstallation(fixture.RegistryFile()), destination);

  // The status line, the window's lists and progress.
  EXPECT_GE(view.IndexOf("status: Copia di data.bin"), 0);
  // The completion status must be the last event before the window closes.
  EXPECT_EQ(view.events[view.events.size() - 2], "status: Installazione completata");
  EXPECT_EQ(view.events.back(), "close");
  // With this small package the progress bar's maximum is the minimum required space.
  EXPECT_EQ(view.progressMax, static_cast<std::int64_t>(kMinimumRequiredSpace));
  EXPECT_EQ(view.progress, static_cast<std::int64_t>(ReadFile(fixture.ProgramFile("langua.ge")).size() + 40000 +
                                                     ReadFile(fixture.ProgramFile("karvelon")).size()));
  // The view's pump count must exceed 3, so events are pumped during the copy and not only at the
  // end.
  EXPECT_GT(view.pumps, 3);  // after every window and every file
  // The first script line names the first archive to unpack.
  EXPECT_EQ(view.script.front(), "karvelon.zip");

  // The stub scanner was started in the destination.
  EXPECT_TRUE(test::WaitForFile(destination + "/" + test::SetupFixture::kStartMarker));
}

// Moving data.bin.zip away makes the run depend on the prompt: if the second archive were opened
// before the user confirmed, it would be missing and the installation would fail.
TEST_F(InstallationTest, PromptComesAfterTheFirstFilesAndBeforeTheSecondArchive) {
  // The second half's first archive is only "on the second diskette": it
  // appears when the user confirms the box.
  const std::string secondArchive = fixture.setup.Folder() + "data.bin.zip";
  const std::string moved = fixture.target.Folder() + "data.bin.zip";
  std::filesystem::rename(secondArchive, moved);
  view.onDiskette = [&] { std::filesystem::rename(moved, secondArchive); };

  ASSERT_EQ(Install(fixture.target.Folder() + "Karvelon"), InstallOutcome::Installed)
      << testing::PrintToString(view.events);
  // IndexOf gives a negative index when no event matches, so the prompt must have been recorded at
  // all.
  const int prompt = view.IndexOf("diskette:  Insert DISK2");
  ASSERT_GE(prompt, 0);
  // langua.ge must be written before the prompt and data.bin copied after it, so the prompt falls
  // between the two archives.
  EXPECT_LT(view.IndexOf("written: " + fixture.target.Folder() + "Karvelon/langua.ge"), prompt);
  EXPECT_GT(view.IndexOf("status: Copia di data.bin"), prompt);
}

TEST_F(InstallationTest, ItemsToTheEndTitlesWithCommasAndNoDriver) {
  // Script lines: archive, target, "-", group title, then one "program,title" item per line to the
  // end; only the first comma splits, so "Karvelon, the scanner" keeps its comma in Name=.
  fixture.WritePackage("karvelon.zip\nkarvelon\n-\nAnti virus\nkarvelon,Karvelon, the scanner\nkvlog,Log viewer");
  const std::string destination = fixture.target.Folder() + "Karvelon";
  // RegisterDriver false removes the driver key but must leave the shell values registered.
  ASSERT_EQ(Install(destination, [](InstallRequest& r) { r.RegisterDriver = false; }), InstallOutcome::Installed)
      << testing::PrintToString(view.events);

  MenuGroup group(fixture.services.Menus, "Anti virus");
  const std::string menu = ReadFile(group.MenuFile());
  for (const char* id : {"karvelon-anti-virus-karvelon-the-scanner.desktop", "karvelon-anti-virus-log-viewer.desktop"}) {
    const std::string file = fixture.services.Menus.Applications + id;
    EXPECT_EQ(test::DesktopFileProblems(file), "") << id;
    EXPECT_NE(menu.find(id), std::string::npos) << id;
  }
  EXPECT_NE(ReadFile(fixture.services.Menus.Applications + "karvelon-anti-virus-karvelon-the-scanner.desktop")
                .find("Name=Karvelon, the scanner\n"),
            std::string::npos);
  EXPECT_FALSE(Registry(fixture.RegistryFile()).HasKey(kDriverKey));
  EXPECT_EQ(Registered(kShellKey, "PATH"), destination + "/");
}

TEST_F(InstallationTest, DestinationWithBlanksQuotesAndPercent) {
  const std::string destination = fixture.target.Folder() + "My \"Anti\" Virus 100%";
  ASSERT_EQ(Install(destination), InstallOutcome::Installed) << testing::PrintToString(view.events);
  EXPECT_EQ(Registered(kShellKey, "SHELL"), destination + "/KVSHELL.DLL");
  const std::string entry = fixture.services.Menus.Applications + "karvelon-karvelon-karvelon-antivirus.desktop";
  EXPECT_EQ(test::DesktopFileProblems(entry), "") << ReadFile(entry);
  EXPECT_TRUE(test::WaitForFile(destination + "/" + test::SetupFixture::kStartMarker));
}

TEST_F(InstallationTest, ExactlyTheRequiredSpaceIsEnough) {
  // Free space exactly equal to the minimum must still install; the view must show the figure the
  // services reported.
  fixture.services.FreeSpace = [](const std::string&) -> std::uint64_t { return kMinimumRequiredSpace; };
  EXPECT_EQ(Install(fixture.target.Folder() + "Karvelon"), InstallOutcome::Installed);
  EXPECT_EQ(view.freeSpace, kMinimumRequiredSpace);
}

TEST_F(InstallationTest, TooLittleSpaceIsRefusedButTheLanguageIsWritten) {
  // One byte short is refused, yet the chosen language is already saved, no destination folder is
  // made, and the last event re-enables Install.
  fixture.services.FreeSpace = [](const std::string&) -> std::uint64_t { return kMinimumRequiredSpace - 1; };
  const std::string destination = fixture.target.Folder() + "Karvelon";
  EXPECT_EQ(Install(destination), InstallOutcome::Refused);
  EXPECT_EQ(view.Errors(), std::vector<std::string>{CatalogueText(msg::kSetupNotEnoughSpace)});
  EXPECT_EQ(view.events.back(), "enabled: 1");
  EXPECT_FALSE(Exists(destination));
  EXPECT_EQ(ProfileFile(fixture.SettingsFile()).ReadInteger("Langue", "Setup", 0), 2);
}

TEST_F(InstallationTest, PackagesLargerThanTheMinimumNeedTheirOwnSize) {
  // A 3,000,000-byte file alone fills the reported free space, and the other program files push
  // the requirement past it, so progressMax exceeds 3,000,000 and the run is refused.
  std::string big(3'000'000, 'k');
  const std::string file = fixture.program.Write("big.bin", big);
  fixture.MakeSetup([&](SetupFolderPlan& plan) { plan.Files.push_back(file); });
  fixture.services.FreeSpace = [](const std::string&) -> std::uint64_t { return 3'000'000; };
  EXPECT_EQ(Install(fixture.target.Folder() + "Karvelon"), InstallOutcome::Refused);
  EXPECT_GT(view.progressMax, 3'000'000);
}

TEST_F(InstallationTest, RelativeOrEmptyDestinationsHaveNoSpace) {
  // The empty and the relative destination are both refused and report 0 free space; the same view
  // serves both iterations.
  for (const char* destination : {"", "Karvelon"}) {
    EXPECT_EQ(Install(destination), InstallOutcome::Refused) << destination;
    EXPECT_EQ(view.freeSpace, 0u);
  }
}

TEST_F(InstallationTest, DestinationThatCannotBeCreated) {
  // The parent folder "missing" does not exist, so the destination cannot be made; the error comes
  // from the catalogue, and Install is enabled again.
  EXPECT_EQ(Install(fixture.target.Folder() + "missing/Karvelon"), InstallOutcome::Refused);
  EXPECT_EQ(view.Errors(), std::vector<std::string>{CatalogueText(msg::kSetupCannotCreateFolder)});
  EXPECT_GE(view.IndexOf("status: Si sono verificati errori!"), 0);
  EXPECT_EQ(LastEnabled(), "enabled: 1");
}

// The status line and the write error in the language chosen; Italiano and
// English keep the words that users of those languages already know.
TEST_F(InstallationTest, CopyingAndWriteErrorTextsFollowTheLanguage) {
  // Languages 1 and 2 share the Italian status and the English write error; 3 and 4 use French and
  // German.
  const struct {
    std::uint16_t language;
    const char* copying;
    const char* cannotWrite;
  } cases[] = {
      {1, "Copia di ", "Cannot write "},
      {2, "Copia di ", "Cannot write "},
      {3, "Copie de ", "Impossible d'\u00e9crire "},
      {4, "Kopiere ", "Kann nicht schreiben: "},
  };
  // Every write fails with ENOSPC, so the first file, karvelon, fails and its error carries the
  // system's text for that errno.
  fixture.services.Write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // A fresh view per language keeps earlier runs' events and errors out of IndexOf and Errors.
    view = {};
    const std::string destination = fixture.target.Folder() + "Karvelon";
    EXPECT_EQ(Install(destination, [&](InstallRequest& r) { r.Language = c.language; }), InstallOutcome::Failed);
    EXPECT_GE(view.IndexOf(std::string("status: ") + c.copying + "karvelon"), 0) << testing::PrintToString(view.events);
    // Exactly one error box: the language's prefix, the full target path, then the errno text.
    EXPECT_EQ(view.Errors(), std::vector<std::string>{c.cannotWrite + destination + "/karvelon: No space left on device"});
  }
}

// Every failure: the earlier installation and its menu entry stay byte for
// byte, no temporary file is left, nothing is registered, the scanner is not
// started, and Install can be pressed again.
struct Failure {
  // Also the suffix of each instantiated test's name.
  const char* name;
  // Runs after OldInstallation and before the snapshots; it receives the fixture, the view and a
  // reference to installation_ so that callbacks can reach the Installation once it exists.
  std::function<void(test::SetupFixture&, test::RecordingView&, Installation*&)> arrange;
  const char* error;  // a part of the first message box; empty: no box
  InstallOutcome outcome;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingInstallation : public InstallationTest, public testing::WithParamInterface<Failure> {};

TEST_P(FailingInstallation, LeavesTheEarlierInstallationAsItWas) {
  const std::string destination = OldInstallation();
  // Snapshots are taken after arrange, so files a case adds to the destination itself
  // (extra.d/keep) belong to the state that must survive.
  GetParam().arrange(fixture, view, installation_);
  const auto before = test::Snapshot(destination);
  const auto menusBefore = MenuFiles();

  EXPECT_EQ(Install(destination), GetParam().outcome) << testing::PrintToString(view.events);
  EXPECT_EQ(test::Snapshot(destination), before);
  EXPECT_EQ(MenuFiles(), menusBefore);
  EXPECT_EQ(LastEnabled(), "enabled: 1");
  const std::vector<std::string> errors = view.Errors();
  // An empty expected error means the run must show no message box at all.
  if (*GetParam().error == '\0') {
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  } else {
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find(GetParam().error), std::string::npos) << errors.front();
  }
  EXPECT_GE(view.IndexOf("status: Si sono verificati errori!"), 0);
  EXPECT_FALSE(Registry(fixture.RegistryFile()).HasKey(kShellKey));
  EXPECT_FALSE(Exists(destination + test::SetupFixture::kStartMarker));
}

std::string SetupPath(test::SetupFixture& f, const char* name) { return f.setup.Folder() + name; }

// Cases for the script (malformed, escaping target, missing) expect Refused; the copy, archive,
// disk, abort and registry cases expect Failed.
INSTANTIATE_TEST_SUITE_P(
    InstallationTest, FailingInstallation,
    testing::Values(
        Failure{"MissingArchive",
                [](auto& f, auto&, auto&) { std::filesystem::remove(SetupPath(f, "data.bin.zip")); },
                "data.bin.zip not found", InstallOutcome::Failed},
        Failure{"NotAnArchive",
                [](auto& f, auto&, auto&) { f.setup.Write("data.bin.zip", "this is no ZIP archive at all"); },
                "data.bin.zip not found", InstallOutcome::Failed},
        Failure{"DamagedDeflateData",
                [](auto& f, auto&, auto&) {
                  // A valid deflated entry for data.bin whose compressed bytes are then replaced
                  // by 2000 bytes of 0xFF, so inflating it fails.
                  test::ZipWriter zip;
                  zip.AddDeflated("data.bin", test::ToBytes(ReadFile(f.ProgramFile("data.bin"))));
                  zip.Last().RawData = test::Bytes(2000, 0xFF);
                  test::WriteFile(SetupPath(f, "data.bin.zip"), zip.Build());
                },
                "Package file error", InstallOutcome::Failed},
        Failure{"WrongCrc",
                [](auto& f, auto&, auto&) {
                  test::ZipWriter zip;
                  zip.AddDeflated("data.bin", test::ToBytes("not the bytes the directory promises"));
                  test::Bytes bytes = zip.Build();
                  // Offset 14 of the ZIP local header is the CRC-32 field; flipping one bit makes
                  // it disagree with the stored data.
                  bytes[14] ^= 1;  // the local CRC; the central one follows the data
                  // Counted back from the end: 22 bytes of end record with no comment, 8 bytes of
                  // the name "data.bin", and the 46-byte fixed central header; offset 16 there is
                  // its CRC-32. With both headers changed alike, only the data check can fail.
                  const std::size_t central = bytes.size() - 22 - 46 - 8;
                  bytes[central + 16] ^= 1;
                  test::WriteFile(SetupPath(f, "data.bin.zip"), bytes);
                },
                "Package file error", InstallOutcome::Failed},
        Failure{"FullDisk",
                [](auto& f, auto&, auto&) {
                  // The disk fills 1000 bytes into the third file.
                  auto left = std::make_shared<std::size_t>(ReadFile(f.ProgramFile("karvelon")).size() +
                                                            ReadFile(f.ProgramFile("langua.ge")).size() + 1000);
                  // The budget sits in a shared_ptr so every copy of the hook draws on one
                  // counter; writes are cut to what remains, then fail with ENOSPC. Budget =
                  // karvelon + langua.ge + 1000, so data.bin stops after 1000 bytes.
                  f.services.Write = [left](int fd, const void* data, std::size_t count) -> ssize_t {
                    if (*left == 0) {
                      errno = ENOSPC;
                      return -1;
                    }
                    const ssize_t n = ::write(fd, data, std::min(count, *left));
                    if (n > 0) *left -= static_cast<std::size_t>(n);
                    return n;
                  };
                },
                "data.bin: No space left on device", InstallOutcome::Failed},
        Failure{"AbortDuringTheCopy",
                [](auto&, auto& view, auto& installation) {
                  view.onPump = [&view, &installation] {
                    // Aborts at the first pump, and only while Install has a live Installation in
                    // installation_.
                    if (installation && view.pumps == 1) installation->RequestAbort();
                  };
                },
                "", InstallOutcome::Failed},
        Failure{"MalformedScript",
                [](auto& f, auto&, auto&) { f.WritePackage("karvelon.zip\nkarvelon\ndata.bin.zip\n"); },
                "Package file damaged: the package script ends before the target line", InstallOutcome::Refused},
        Failure{"TargetOutsideTheDestination",
                [](auto& f, auto&, auto&) { f.WritePackage("karvelon.zip\n../karvelon\n-\nKarvelon\n"); },
                "Package file damaged: the target \"../karvelon\"", InstallOutcome::Refused},
        Failure{"MissingScript",
                [](auto& f, auto&, auto&) { std::filesystem::remove(SetupPath(f, "PACKAGE")); },
                "Package file not found", InstallOutcome::Refused},
        Failure{"RegistryCannotBeWritten",
                [](auto& f, auto&, auto&) { f.services.RegistryFile = f.home.MakeFolder("registry-is-a-folder"); },
                "", InstallOutcome::Failed},
        Failure{"TargetCannotBeReplaced",
                [](auto& f, auto&, auto&) {
                  // The last file's name is taken by a folder holding a file:
                  // the files put in place before it must be put back.
                  f.target.Write("Karvelon/extra.d/keep", "x");
                  // In the program folder extra.d is a plain file, while the destination holds a
                  // folder of that name with a file in it; MakeSetup rebuilds the setup with
                  // extra.d as the last file, so replacing it fails after the earlier files were
                  // put in place.
                  const std::string extra = f.program.Write("extra.d", "new");
                  f.MakeSetup([extra](SetupFolderPlan& plan) { plan.Files.push_back(extra); });
                },
                "Cannot install ", InstallOutcome::Failed}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// An absolute recorded PATH is proposed with its trailing slash dropped, though "/" stays "/"; a
// relative or empty value, or no registry file, proposes nothing.
TEST(RecordedInstallationTest, ProposesOnlyAnAbsoluteRecordedFolder) {
  const struct {
    const char* recorded;  // nullptr: no registry file
    std::optional<std::string> proposed;
  } cases[] = {
      {nullptr, std::nullopt},
      {"/home/a b/Karvelon/", "/home/a b/Karvelon"},
      {"/opt/karvelon", "/opt/karvelon"},
      {"/", "/"},
      {"Karvelon/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded ? c.recorded : "(none)");
    // A fresh scratch folder per case, so the nullptr case really has no registry file.
    test::ScratchFolder folder;
    const std::string file = folder.Folder() + "registry.ini";
    if (c.recorded) {
      ASSERT_FALSE(Registry(file).SetString(kShellKey, "PATH", c.recorded));
    }
    EXPECT_EQ(RecordedInstallation(file), c.proposed);
  }
}

}  // namespace
}  // namespace kv
