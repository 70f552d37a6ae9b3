// kvrelease signs a release, pyftpdlib serves it, kvupdate installs it into a
// copy of a program folder; and what each refuses.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ftp/servers/pyftpd_server.h"
#include "tests/ftp/servers/scripted_ftp_server.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/kvupdate/program_run.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::PyFtpdServer;
using test::ReadFile;
using test::ScratchFolder;
using test::WriteFile;

// kvupdate is the program under test; kvrelease is the tool that makes keys and packs releases for
// it.
const std::string kKvupdate = std::string(KV_PROGRAM_DIR) + "/kvupdate";
const std::string kKvrelease = std::string(KV_TOOLS_DIR) + "/kvrelease";

// Returns only the permission bits (07777), so the results compare with 0755 and 0600.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Each test gets its own FTP server, a home folder holding the settings, a release folder of files
// to pack, and a program folder that already holds an older Virus.seq.
class KvupdateRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_.Path() / "karvelon");
    // The settings point kvupdate at the local server with its password. RunProgram sets HOME and
    // XDG_CONFIG_HOME to this home folder, which is how the run finds karvelon/KARVELON.INI.
    WriteFile(home_.Path() / "karvelon" / "KARVELON.INI",
                  "[Update]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server_.Port()) +
                      "\r\nUser=ftp\r\nPassword=" + PyFtpdServer::kPassword + "\r\n");
    WriteFile(release_.Path() / "Virus.seq", "new signatures");
    // An executable script, so a test can check that the installed copy keeps mode 0755.
    WriteFile(release_.Path() / "kvhelper", "#!/bin/sh\nexit 0\n");
    fs::permissions(release_.Path() / "kvhelper", fs::perms(0755));
    // Non-ASCII UTF-8 bytes, which must come out unchanged as one line of kvupdate's output.
    WriteFile(release_.Path() / "text.txt", "Signatures of June. \xC3\xA8 tutto.");
    WriteFile(program_.Path() / "Virus.seq", "old signatures");
  }

  // Packs the two release files with the given key and text into the server's root, so the next
  // Update finds them there. Extra options come before the file names.
  ProgramRun Pack(const std::string& secretKey, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {"pack", "--key", secretKey, "--text", (release_.Path() / "text.txt").string(),
                                     "-o", server_.Root().string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back((release_.Path() / "Virus.seq").string());
    args.push_back((release_.Path() / "kvhelper").string());
    return test::RunProgram(kKvrelease, args, home_.Path().string());
  }

  // The names in the program folder that an upgrade uses for a while only.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(program_.Path())) {
      const std::string name = entry.path().filename().string();
      // The ".kvupgrade-" prefix, ztl and UPGRADE.ZIP are the names checked for; any of them left
      // after a run fails the test.
      if (name.starts_with(".kvupgrade-") || name == "ztl" || name == "UPGRADE.ZIP") names.push_back(name);
    }
    return names;
  }

  // Updates the fixture's program folder with the fixture's home, so the settings written in SetUp
  // apply.
  ProgramRun Update() {
    return test::RunProgram(kKvupdate, {"--program-folder", program_.Path().string()}, home_.Path().string());
  }

  PyFtpdServer server_;
  ScratchFolder home_;
  ScratchFolder release_;
  ScratchFolder program_;
};

TEST_F(KvupdateRun, InstallsAReleaseSignedWithTheBuildsKey) {
#ifndef KV_UPDATE_SECRET_KEY
  GTEST_SKIP() << "this build trusts a key given in KV_UPDATE_PUBLIC_KEY; its secret half is not here";
#else
  // The serial given here is what release.serial must hold afterwards, followed by a newline.
  const ProgramRun packed = Pack(KV_UPDATE_SECRET_KEY, {"--serial", "20260601"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;

  const ProgramRun run = Update();

  EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> lines = run.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Signatures of June. \xC3\xA8 tutto."), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FILE: Virus.seq OK"), lines.end()) << run.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FILE: kvhelper OK"), lines.end()) << run.out;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Upgrade success.");
  EXPECT_EQ(ReadFile(program_.Path() / "Virus.seq"), "new signatures");
  EXPECT_EQ(ReadFile(program_.Path() / "kvhelper"), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(Mode(program_.Path() / "kvhelper"), 0755u);
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(program_.Path() / "release.serial"), "20260601\n");
#endif
}

TEST_F(KvupdateRun, RefusesAnOlderReleaseAndPacksByTheClockByDefault) {
#ifndef KV_UPDATE_SECRET_KEY
  GTEST_SKIP() << "this build trusts a key given in KV_UPDATE_PUBLIC_KEY; its secret half is not here";
#else
  // Without --serial, the serial is the pack time in seconds, so the installed value must fall
  // between readings of the clock before and after.
  const auto before = static_cast<std::uint64_t>(std::time(nullptr));
  ASSERT_EQ(Pack(KV_UPDATE_SECRET_KEY).exitCode, 0);
  ASSERT_EQ(Update().exitCode, 0);
  const std::uint64_t installed = std::stoull(ReadFile(program_.Path() / "release.serial"));
  EXPECT_GE(installed, before);
  EXPECT_LE(installed, static_cast<std::uint64_t>(std::time(nullptr)));

  WriteFile(release_.Path() / "Virus.seq", "older signatures");
  // Serial 1000 is below the installed one, so kvupdate must refuse it and keep the files from the
  // first release.
  ASSERT_EQ(Pack(KV_UPDATE_SECRET_KEY, {"--serial", "1000"}).exitCode, 0);
  const ProgramRun run = Update();

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("release 1000 is not newer than release " + std::to_string(installed)), std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(program_.Path() / "Virus.seq"), "new signatures");
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  // kvrelease treats zero, negative, non-numeric and over-64-bit serials as usage errors.
  for (const char* serial : {"0", "-1", "12x", "18446744073709551616"}) {
    EXPECT_EQ(Pack(KV_UPDATE_SECRET_KEY, {"--serial", serial}).exitCode, 2) << serial;
  }
#endif
}

TEST_F(KvupdateRun, ASilentServerEndsTheRunAtTheTimeOutOfTheSettings) {
  test::ScriptedFtpServer silent;
  // The server stays silent for 20 seconds, against a Timeout of 1 second in the settings.
  silent.Pause(std::chrono::seconds(20));
  silent.Start();
  WriteFile(home_.Path() / "karvelon" / "KARVELON.INI",
            "[Update]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(silent.Port()) + "\r\nTimeout=1\r\n");
  const auto start = std::chrono::steady_clock::now();

  const ProgramRun run = Update();

  // Finishing well under the 20-second pause shows that the timeout ended the run, not the server.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"Connection failure.", "The server did not answer for 1 seconds."}));
  EXPECT_NE(run.err.find("did not answer for 1 seconds"), std::string::npos) << run.err;
}

TEST_F(KvupdateRun, PrintsItsLinesInTheLanguageOfTheSettings) {
  // kvupdate reads its translated lines from langua.ge in the program folder.
  fs::copy_file(std::string(KV_PROGRAM_DIR) + "/langua.ge", program_.Path() / "langua.ge");
  const struct {
    int language;
    const char* line;
  } cases[] = {{1, "Connessione non riuscita."}, {3, "Échec de la connexion."}, {5, "Error de conexión."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    WriteFile(home_.Path() / "karvelon" / "KARVELON.INI",
              "[Langue]\r\nSetup=" + std::to_string(c.language) + "\r\n[Update]\r\nServer=127.0.0.1\r\nPort=1\r\n");
    EXPECT_EQ(Update().Lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(KvupdateRun, RefusesAReleaseSignedWithAnotherKey) {
  ScratchFolder keys;
  // A second key pair made in its own folder; a release packed with it must not be installed.
  const std::string secret = (keys.Path() / "other.secret").string();
  ASSERT_EQ(test::RunProgram(kKvrelease, {"keygen", secret, (keys.Path() / "other.public").string()},
                             home_.Path().string())
                .exitCode,
            0);
  ASSERT_EQ(Pack(secret).exitCode, 0);

  const ProgramRun run = Update();

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("not signed with the update key"), std::string::npos) << run.err;
  const std::vector<std::string> lines = run.Lines();
  // The user sees a generic error line, while the reason goes to stderr.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: Support file not found"), lines.end()) << run.out;
  EXPECT_EQ(ReadFile(program_.Path() / "Virus.seq"), "old signatures");
  // Neither file was installed: Virus.seq is the old one, and kvhelper never appeared.
  EXPECT_FALSE(fs::exists(program_.Path() / "kvhelper"));
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

TEST_F(KvupdateRun, NoServerIsAFailureWithItsReason) {
  WriteFile(home_.Path() / "karvelon" / "KARVELON.INI", "[Update]\r\nServer=127.0.0.1\r\nPort=1\r\n");
  const ProgramRun run = Update();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"Connection failure."}));
  EXPECT_NE(run.err.find("cannot connect"), std::string::npos) << run.err;
}

TEST(KvupdateCommandLine, UsageErrorsExitWith2) {
  ScratchFolder home;
  // An unknown option, a stray argument, and --program-folder with no value or an empty value are
  // all usage errors, with exit 2 and nothing on stdout.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"extra"}, {"--program-folder"}, {"--program-folder="}}) {
    const ProgramRun run = test::RunProgram(kKvupdate, args, home.Path().string());
    EXPECT_EQ(run.exitCode, 2) << args[0];
    EXPECT_TRUE(run.out.empty());
  }
  // A folder that does not exist is a failure, with exit 1 rather than 2.
  EXPECT_EQ(test::RunProgram(kKvupdate, {"--program-folder", "/no/such/folder"}, home.Path().string()).exitCode, 1);
}

TEST(Kvrelease, KeygenWritesAPrivateSecretKeyAndNeverReplacesOne) {
  ScratchFolder keys;
  const fs::path secret = keys.Path() / "release.secret";
  const fs::path publicKey = keys.Path() / "release.public";
  ASSERT_EQ(test::RunProgram(kKvrelease, {"keygen", secret.string(), publicKey.string()}, keys.Path().string())
                .exitCode,
            0);
  // The secret key is 64 bytes, readable by its owner only; the public key is 32 bytes.
  EXPECT_EQ(Mode(secret), 0600u);
  EXPECT_EQ(fs::file_size(secret), 64u);
  EXPECT_EQ(fs::file_size(publicKey), 32u);
  const std::string before = ReadFile(secret);

  // A second keygen onto an existing secret fails and leaves the file as it was.
  const ProgramRun again = test::RunProgram(kKvrelease, {"keygen", secret.string(), (keys.Path() / "p2").string()},
                                            keys.Path().string());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(ReadFile(secret), before);

  // With the secret readable by others, pack refuses and tells the user to run chmod 600.
  fs::permissions(secret, fs::perms(0644));
  WriteFile(keys.Path() / "file", "x");
  const ProgramRun exposed = test::RunProgram(
      kKvrelease, {"pack", "--key", secret.string(), "-o", (keys.Path() / "out").string(), (keys.Path() / "file").string()},
      keys.Path().string());
  EXPECT_EQ(exposed.exitCode, 1);
  EXPECT_NE(exposed.err.find("chmod 600"), std::string::npos) << exposed.err;
  // pack with a key but no -o and no files is a usage error.
  EXPECT_EQ(test::RunProgram(kKvrelease, {"pack", "--key", secret.string()}, keys.Path().string()).exitCode, 2);
}

}  // namespace
}  // namespace kv
