// Containers made by the real archivers, read back member by member.

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "tests/archive/archive_test_support.h"
#include "tests/support/files/scratch_folder.h"

namespace kv::test {
namespace {

// The same seed always gives the same bytes, so contents match across runs. Each byte is the low
// eight bits of one draw.
std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The files every container holds: a small text, a body that spans many
// windows and ends mid-window, one large enough that a cut falls inside it,
// and an empty one.
class ToolArchives : public ::testing::Test {
 protected:
  ToolArchives() {
    // 100003 is a multiple of neither 1000 nor 4096, so big.bin always ends in a partial window.
    // large.bin is 1 MiB.
    files_ = {{"small.txt", "hello archive\n"}, {"big.bin", RandomBytes(100003, 7)}, {"large.bin", RandomBytes(1 << 20, 8)}, {"empty", ""}};
    for (const auto& [name, bytes] : files_) scratch_.Write("in/" + name, bytes);
    // in_ ends with a slash, so in_ + "link" names a file inside in/.
    in_ = scratch_ / "in/";
  }

  ScratchFolder scratch_{"kvarchive"};
  std::map<std::string, std::string> files_;
  std::string in_;
};

struct MadeArchive {
  const char* Name;
  const char* Tool;
  std::vector<std::string> Argv;  // run in in/; "OUT" is the archive's path
  // When true, the tool reads the names file on stdin and writes the archive to stdout, so Argv
  // holds no OUT.
  bool NamesOnStdin = false;
};

// Names with sizes and a checksum of the bytes: failures stay readable.
std::string Summary(const std::map<std::string, std::string>& files) {
  std::string summary;
  for (const auto& [name, bytes] : files) {
    // A 32-bit hash: for each byte, xor it in, then multiply, with results taken modulo 2^32. Only
    // sizes and hashes are compared, so a mismatch prints short lines.
    std::uint32_t hash = 2166136261u;
    for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
    summary += name + ":" + std::to_string(bytes.size()) + ":" + std::to_string(hash) + " ";
  }
  return summary;
}

// argv is taken by value, so the case table keeps its OUT placeholder for the next use.
std::vector<std::string> WithOut(std::vector<std::string> argv, const std::string& out) {
  for (std::string& arg : argv) {
    if (arg == "OUT") arg = out;
  }
  return argv;
}

// Each container holds the four fixture files and is read back at three window sizes. At 1000,
// big.bin comes as 101 windows, the last of 3 bytes. At 4096 it comes as 25 windows, the last of
// 1699 bytes.
TEST_F(ToolArchives, EveryFormatGivesItsMembersBackExactlyInEveryWindowSize) {
  const std::vector<MadeArchive> cases = {
      {"tar", "tar", {"tar", "-cf", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"tar.gz", "gzip", {"tar", "-czf", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"tar.bz2", "bzip2", {"tar", "-cjf", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"tar.xz", "xz", {"tar", "-cJf", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"tar.zst", "zstd", {"tar", "--zstd", "-cf", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"7z", "7z", {"7z", "a", "-bd", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"cpio", "cpio", {"cpio", "-o", "-H", "newc"}, true},
      {"a", "ar", {"ar", "rc", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
      {"iso", "genisoimage", {"genisoimage", "-quiet", "-R", "-o", "OUT", "."}},
      {"cab", "gcab", {"gcab", "-c", "OUT", "small.txt", "big.bin", "large.bin", "empty"}},
  };
  // The list that cpio reads on stdin.
  const std::string names = scratch_.Write("names", "small.txt\nbig.bin\nlarge.bin\nempty\n");
  for (const MadeArchive& made : cases) {
    SCOPED_TRACE(made.Name);
    // A missing tool only skips its own format; the others still run.
    if (!HaveTool(made.Tool)) {
      std::printf("skipped %s: %s is missing\n", made.Name, made.Tool);
      continue;
    }
    const std::string out = scratch_ / (std::string("made.") + made.Name);
    // A tool that takes its names on stdin writes the archive to stdout, which is redirected to
    // out.
    const bool ran = made.NamesOnStdin ? RunTool(in_, made.Argv, out, names) : RunTool(in_, WithOut(made.Argv, out));
    ASSERT_TRUE(ran);
    for (const std::size_t window : {std::size_t{1000}, std::size_t{4096}, kZipWindowSize}) {
      SCOPED_TRACE(window);
      ArchiveReadOptions options;
      options.WindowSize = window;
      const ReadAllResult read = ReadAll(out, options);
      ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
      EXPECT_EQ(read.EndStatus, ArchiveStatus::End) << read.Error;
      std::map<std::string, std::string> got;
      std::string walked;
      for (const ReadBack& back : read.Members) {
        // Every member is listed with its numeric type, so extra entries such as folders show up
        // when the summaries differ.
        walked += back.Member.Name + "(" + std::to_string(static_cast<int>(back.Member.Type)) + ") ";
        // Only regular files are compared. Folders, such as the one an ISO image adds for ".", are
        // left out.
        if (back.Member.Type != ArchiveMemberType::Regular) continue;
        EXPECT_EQ(back.Status, ArchiveStatus::Ok) << back.Member.Name << ": " << back.Error;
        EXPECT_TRUE(back.SawLast) << back.Member.Name;
        EXPECT_EQ(back.Error, "") << back.Member.Name;
        // Size is optional; it is checked only when the format records it.
        if (back.Member.Size) {
          EXPECT_EQ(*back.Member.Size, back.Bytes.size()) << back.Member.Name;
        }
        std::string name = back.Member.Name;
        // Some tools store names with a leading "./"; dropping it lets them match the keys of
        // files_.
        if (name.starts_with("./")) name.erase(0, 2);
        got[name] = back.Bytes;
      }
      // The map is compared whole, so a missing, extra or altered file changes the summary.
      EXPECT_EQ(Summary(got), Summary(files_)) << walked;
    }
  }
}

TEST_F(ToolArchives, ASingleCompressedFileIsOneMemberNamedWithoutItsSuffix) {
  const std::vector<MadeArchive> cases = {
      {"gz", "gzip", {"gzip", "-c", "big.bin"}},     {"bz2", "bzip2", {"bzip2", "-c", "big.bin"}},
      {"xz", "xz", {"xz", "-c", "big.bin"}},         {"lzma", "xz", {"xz", "--format=lzma", "-c", "big.bin"}},
      {"zst", "zstd", {"zstd", "-q", "-c", "big.bin"}}, {"lz4", "lz4", {"lz4", "-q", "-c", "big.bin"}},
      {"Z", "compress", {"compress", "-c", "big.bin"}},
  };
  for (const MadeArchive& made : cases) {
    SCOPED_TRACE(made.Name);
    if (!HaveTool(made.Tool)) {
      std::printf("skipped %s: %s is missing\n", made.Name, made.Tool);
      continue;
    }
    // The output name carries the format's suffix, which the reader strips to name the member:
    // big.bin.gz gives big.bin.
    const std::string out = scratch_ / (std::string("big.bin.") + made.Name);
    ASSERT_TRUE(RunTool(in_, made.Argv, out));
    const ReadAllResult read = ReadAll(out);
    ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
    ASSERT_EQ(read.Members.size(), 1u);
    EXPECT_EQ(read.Members[0].Member.Name, "big.bin");
    EXPECT_EQ(read.Members[0].Member.Type, ArchiveMemberType::Regular);
    EXPECT_EQ(read.Members[0].Status, ArchiveStatus::Ok) << read.Members[0].Error;
    // EXPECT_TRUE on == keeps a failure from printing two 100003-byte strings.
    EXPECT_TRUE(read.Members[0].Bytes == files_["big.bin"]);
    EXPECT_EQ(read.EndStatus, ArchiveStatus::End);
  }
  // Without a suffix to take off, the member has a neutral name.
  EXPECT_EQ(SingleMemberName("/tmp/dir.gz/blob"), "data");
  // An upper-case suffix is stripped too, but only the last one: notes.TXT.GZ gives notes.TXT.
  EXPECT_EQ(SingleMemberName("notes.TXT.GZ"), "notes.TXT");
}

TEST_F(ToolArchives, LinksHostileNamesAndSparseMembersComeAsTheyAre) {
  ASSERT_EQ(::symlink("small.txt", (in_ + "link").c_str()), 0);
  ASSERT_EQ(::link((in_ + "small.txt").c_str(), (in_ + "hard").c_str()), 0);
  {
    // The file is made sparse by writing one byte at 3 MiB (3145728), leaving a hole before it.
    const int fd = ::open((in_ + "sparse").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "X", 1, 3 << 20), 1);
    ::close(fd);
  }
  const std::string out = scratch_ / "special.tar";
  // -S stores holes as holes and -P keeps the leading "../". The GNU tar transform renames
  // small.txt to "../../small.txt" and also rewrites hard-link targets, but the S flag leaves
  // symbolic-link targets alone. That is why the two links are expected to differ below.
  ASSERT_TRUE(RunTool(in_, {"tar", "-S", "-P", "-cf", out, "--transform=s,^small,../../small,S", "small.txt", "link",
                            "hard", "sparse"}));
  const ReadAllResult read = ReadAll(out);
  ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
  ASSERT_EQ(read.Members.size(), 4u);
  // The name comes back exactly as stored, with its "../" parts intact.
  EXPECT_EQ(read.Members[0].Member.Name, "../../small.txt");
  EXPECT_EQ(read.Members[0].Bytes, files_["small.txt"]);
  EXPECT_EQ(read.Members[1].Member.Type, ArchiveMemberType::SymbolicLink);
  EXPECT_EQ(read.Members[1].Member.LinkTarget, "small.txt");
  EXPECT_EQ(read.Members[2].Member.Type, ArchiveMemberType::HardLink);
  EXPECT_EQ(read.Members[2].Member.LinkTarget, "../../small.txt");
  // Link members carry no bytes and get no window, not even an empty Last one.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(read.Members[i].Status, ArchiveStatus::Ok);
    EXPECT_EQ(read.Members[i].Bytes, "");
    EXPECT_FALSE(read.Members[i].SawLast);  // no window at all
  }
  // The hole reads back as zeros, followed by the one written byte: 3 MiB plus 1 in all.
  std::string sparse(std::size_t{3} << 20, '\0');
  sparse += 'X';
  EXPECT_EQ(read.Members[3].Status, ArchiveStatus::Ok) << read.Members[3].Error;
  EXPECT_TRUE(read.Members[3].Bytes == sparse);
}

TEST_F(ToolArchives, TheBytesOfHardLinkedFilesInCpioAreDeliveredOnce) {
  if (!HaveTool("cpio")) GTEST_SKIP() << "cpio is missing";
  ASSERT_EQ(::link((in_ + "small.txt").c_str(), (in_ + "second").c_str()), 0);
  const std::string names = scratch_.Write("names", "small.txt\nsecond\n");
  const std::string out = scratch_ / "links.cpio";
  // cpio stores the bytes of the hard-linked pair only once. Joining both members must therefore
  // give exactly one copy of small.txt.
  ASSERT_TRUE(RunTool(in_, {"cpio", "-o", "-H", "newc"}, out, names));
  const ReadAllResult read = ReadAll(out);
  ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
  ASSERT_EQ(read.Members.size(), 2u);
  std::string all;
  for (const ReadBack& back : read.Members) {
    EXPECT_EQ(back.Status, ArchiveStatus::Ok) << back.Error;
    all += back.Bytes;
  }
  EXPECT_EQ(all, files_["small.txt"]);
  EXPECT_EQ(read.Members[1].Member.Type, ArchiveMemberType::HardLink);
  EXPECT_EQ(read.Members[1].Member.LinkTarget, "small.txt");
}

TEST_F(ToolArchives, EmptyContainersHaveNoMembers) {
  const std::string tarred = scratch_ / "empty.tar";
  // --files-from /dev/null gives tar no names, which makes a valid archive with no entries.
  ASSERT_TRUE(RunTool(in_, {"tar", "-cf", tarred, "--files-from", "/dev/null"}));
  const ReadAllResult tar = ReadAll(tarred);
  EXPECT_EQ(tar.OpenStatus, ArchiveStatus::Ok) << tar.Error;
  EXPECT_TRUE(tar.Members.empty());
  if (HaveTool("7z")) {
    const std::string out = scratch_ / "empty.7z";
    // An archive holding only an empty file still has one member.
    ASSERT_TRUE(RunTool(in_, {"7z", "a", "-bd", out, "empty"}));
    const ReadAllResult read = ReadAll(out);
    EXPECT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
    ASSERT_EQ(read.Members.size(), 1u);
    EXPECT_TRUE(read.Members[0].SawLast);  // one empty Last window
  }
}

TEST_F(ToolArchives, ADebianPackageIsAnArOfItsParts) {
  if (!HaveTool("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is missing";
  scratch_.Write("pkg/DEBIAN/control",
                 "Package: kvtest\nVersion: 1.0\nArchitecture: all\nMaintainer: K <k@example.org>\nDescription: t\n");
  scratch_.Write("pkg/usr/share/kvtest/big.bin", files_["big.bin"]);
  const std::string out = scratch_ / "kvtest.deb";
  // --build writes an ar of debian-binary, a control archive and data.tar.gz. -Zgzip fixes that
  // last name.
  ASSERT_TRUE(RunTool(scratch_.Folder(), {"dpkg-deb", "--root-owner-group", "-Zgzip", "--build", "pkg", out}));
  const ReadAllResult deb = ReadAll(out);
  ASSERT_EQ(deb.OpenStatus, ArchiveStatus::Ok) << deb.Error;
  ASSERT_EQ(deb.Members.size(), 3u);
  EXPECT_EQ(deb.Members[0].Member.Name, "debian-binary");
  EXPECT_EQ(deb.Members[0].Bytes, "2.0\n");
  EXPECT_EQ(deb.Members[2].Member.Name, "data.tar.gz");
  // The data part is itself a container: read it from a file of its bytes.
  const std::string data = scratch_.Write("data.tar.gz", deb.Members[2].Bytes);
  const ReadAllResult inner = ReadAll(data);
  bool found = false;
  for (const ReadBack& back : inner.Members) found |= back.Bytes == files_["big.bin"];
  EXPECT_TRUE(found);
}

TEST_F(ToolArchives, ATruncatedContainerSaysSoAndDeliversWhatCameBefore) {
  const std::string out = scratch_ / "cut.tar.gz";
  ASSERT_TRUE(RunTool(in_, {"tar", "-czf", out, "large.bin"}));
  const std::string whole = scratch_.Read("cut.tar.gz");
  // The random data barely compresses, so the first half of the gz file still holds a good part of
  // large.bin.
  const std::string cut = scratch_.Write("cut.tar.gz", whole.substr(0, whole.size() / 2));
  const ReadAllResult read = ReadAll(cut);
  ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
  ASSERT_EQ(read.Members.size(), 1u);
  const ReadBack& member = read.Members[0];
  EXPECT_TRUE(member.Status == ArchiveStatus::Truncated || member.Status == ArchiveStatus::Damaged)
      << static_cast<int>(member.Status);
  EXPECT_FALSE(member.Error.empty());
  EXPECT_FALSE(member.SawLast);
  EXPECT_GT(member.Bytes.size(), 10000u);
  // The bytes delivered before the cut must be an exact prefix of the original.
  EXPECT_TRUE(member.Bytes == files_["large.bin"].substr(0, member.Bytes.size()));
}

TEST_F(ToolArchives, AnEncrypted7zMemberIsSaidToBeEncrypted) {
  if (!HaveTool("7z")) GTEST_SKIP() << "7z is missing";
  const std::string out = scratch_ / "secret.7z";
  // -p encrypts the file data but leaves the names readable, so the member is listed but gives no
  // bytes.
  ASSERT_TRUE(RunTool(in_, {"7z", "a", "-bd", "-psecret", out, "small.txt"}));
  const ReadAllResult read = ReadAll(out);
  ASSERT_EQ(read.OpenStatus, ArchiveStatus::Ok) << read.Error;
  ASSERT_EQ(read.Members.size(), 1u);
  EXPECT_TRUE(read.Members[0].Member.Encrypted);
  EXPECT_EQ(read.Members[0].Status, ArchiveStatus::Encrypted) << read.Members[0].Error;
  EXPECT_FALSE(read.Members[0].Error.empty());
  EXPECT_EQ(read.Members[0].Bytes, "");

  // With its headers encrypted too, not even a name can be read.
  const std::string hidden = scratch_ / "hidden.7z";
  // -mhe=on also encrypts the headers, so the walk ends with Encrypted before any member.
  ASSERT_TRUE(RunTool(in_, {"7z", "a", "-bd", "-psecret", "-mhe=on", hidden, "small.txt"}));
  const ReadAllResult walk = ReadAll(hidden);
  EXPECT_TRUE(walk.Members.empty());
  EXPECT_EQ(walk.EndStatus, ArchiveStatus::Encrypted) << walk.Error;
}

}  // namespace
}  // namespace kv::test
