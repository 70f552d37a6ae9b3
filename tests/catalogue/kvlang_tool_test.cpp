// The catalogue compiler: the file it lays out, the dump that reads any file back,
// and the kvlang program itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/message_lookup.h"
#include "tests/catalogue/catalogue_test_support.h"
#include "tools/kvlang/catalogue_dump.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

// posix_spawn takes the environment explicitly, and passing environ gives kvlang the same
// environment as the test.
extern char** environ;

namespace kv {
namespace {

using test::Bytes;
using test::Concat;
using test::Record;
using test::ToBytes;

// Three records of 9 bytes put the first text at 27. "sette" takes 5 bytes, so the empty text and
// "otto" both point at 32, and the texts follow one another with nothing between them.
TEST(CatalogueWriterTest, PutsTheRecordsFirstAndTheTextsAfterTheLast) {
  const Bytes file = test::BuildCatalogue({{7, 1, "sette"}, {7, 2, ""}, {8, 1, "otto"}});
  const Bytes expected = Concat({Record(7, 1, 5, 27), Record(7, 2, 0, 32), Record(8, 1, 4, 32), ToBytes("setteotto")});
  EXPECT_EQ(file, expected);
}

// 65536 bytes is one more than a 16-bit length can hold (at most 0xFFFF), so the writer must throw
// rather than store a wrapped length.
TEST(CatalogueWriterTest, RefusesATextLongerThanTheLengthField) {
  const std::vector<CatalogueText> texts = {{7, 1, std::string(65536, 'x')}};
  EXPECT_THROW(WriteCatalogue(texts), std::length_error);
}

// A full round trip: source to bytes, bytes to dumped source, and that source back to bytes. Any
// text the dump prints in a form the parser reads differently makes the final byte comparison
// fail.
TEST(CatalogueDumpTest, ShippedSourceComesBackThroughCompileAndDump) {
  const std::string source = test::ReadFile(std::filesystem::path(KV_SOURCE_DIR) / "resources/catalogue/messages.txt");
  const ParsedCatalogueSource parsed = ParseCatalogueSource(source, "messages.txt");
  // The streamed front() is evaluated only when the assertion fails, that is, when the list is not
  // empty.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const Bytes compiled = WriteCatalogue(parsed.texts);

  const CatalogueDump dump = DumpCatalogue(compiled);
  EXPECT_TRUE(dump.problems.empty()) << dump.problems.front();
  EXPECT_EQ(dump.textCount, parsed.texts.size());
  const ParsedCatalogueSource again = ParseCatalogueSource(dump.source, "dump");
  ASSERT_TRUE(again.errors.empty()) << again.errors.front();
  EXPECT_EQ(WriteCatalogue(again.texts), compiled);
}

// Each case is a catalogue the writer would not produce. A case passes if its message appears
// anywhere among the problems, not only first. fullGroup gives one number a record for each of
// languages 1 to 5, all pointing at the same one-byte text. The offsets point just past the index:
// 54 is six 9-byte records, 135 is fifteen, and 49 is five records plus 4 stray bytes.
TEST(CatalogueDumpTest, ListsWhatNoSourceCouldSay) {
  const auto fullGroup = [](MessageNumber number, std::uint32_t offset) {
    Bytes group;
    for (std::uint8_t language = 1; language <= 5; ++language) {
      group = Concat({group, Record(number, language, 1, offset)});
    }
    return group;
  };
  struct Case {
    const char* name;
    Bytes catalogue;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"text past the end", Concat({Record(7, 1, 50, 90), ToBytes("x")}),
       "record 0 (message 7, language 1): the text at 90 (50 bytes) reaches past the end of the file"},
      {"unknown language", Concat({fullGroup(7, 54), Record(7, 9, 1, 54), ToBytes("x")}),
       "record 5 (message 7, language 9): unknown language"},
      {"missing language", Concat({Record(7, 1, 1, 9), ToBytes("x")}), "message 7 has no text in en"},
      {"second text of a language", Concat({fullGroup(7, 54), Record(7, 2, 1, 54), ToBytes("x")}),
       "record 5 (message 7, language 2): a second text in en, where no lookup reaches it"},
      {"number apart from its group", Concat({fullGroup(7, 135), fullGroup(8, 135), fullGroup(7, 135), ToBytes("x")}),
       "message 7 appears again apart from its group, where no lookup reaches it"},
      {"number 0", Concat({Record(0, 1, 1, 9), ToBytes("x")}), "record 0 (message 0, language 1): message number 0"},
      {"bytes left in the index", Concat({fullGroup(7, 49), Bytes{1, 2, 3, 4}, ToBytes("x")}),
       "the last 4 bytes of the index do not make a whole record"},
  };
  for (const Case& c : cases) {
    const CatalogueDump dump = DumpCatalogue(c.catalogue);
    // Only membership is checked, so a dump that reports extra problems as well still passes.
    const bool listed = std::find(dump.problems.begin(), dump.problems.end(), c.problem) != dump.problems.end();
    EXPECT_TRUE(listed) << c.name << ": " << (dump.problems.empty() ? "no problem" : dump.problems.front());
  }
}

// Every prefix of a valid catalogue, from 0 bytes to the whole file, goes through DumpCatalogue,
// and each call only has to return. The empty input must also report no problem.
TEST(CatalogueDumpTest, AnyBytesAreDumpedSafely) {
  const Bytes whole = test::BuildCatalogue({{1, 1, "uno"}, {1, 2, "one"}, {2, 1, "due"}});
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    DumpCatalogue(std::span(whole.data(), size));
  }
  EXPECT_TRUE(DumpCatalogue({}).problems.empty());
}

// Runs the built kvlang with an argument vector; its output goes to files.
struct RunResult {
  // Stays -1 when the spawn fails, when waitpid fails, or when the child ends other than by a
  // normal exit.
  int status = -1;
  std::string out;
  std::string err;
};

// args is taken by value so the program path can be put first and each string's writable data()
// used as an argv entry. The pointers stay valid because args outlives the spawn.
RunResult RunKvlang(const test::ScratchFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), KVLANG_PROGRAM);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  // posix_spawn needs the argument vector to end with a null pointer.
  argv.push_back(nullptr);
  const std::string outFile = (folder.Path() / "stdout").string();
  const std::string errFile = (folder.Path() / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 of the child open these files with O_TRUNC, so each run replaces the
  // output of any earlier run in the same folder.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  RunResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Blocking on waitpid means the child has finished writing both files before they are read
    // below.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The files are read even when the spawn failed; the output then depends on what was left there
  // before.
  result.out = test::ReadFile(outFile);
  result.err = test::ReadFile(errFile);
  return result;
}

TEST(KvlangProgramTest, CompilesASourceAndDumpsItBack) {
  test::ScratchFolder folder;
  const std::string source = "7\n it: \"sette\"\n en: \"seven\"\n fr: \"sept\"\n de: \"sieben\"\n es: \"siete\"\n";
  const auto sourceFile = folder.Write("src.txt", source);
  const auto catalogue = folder.Path() / "langua.ge";

  const RunResult compile = RunKvlang(folder, {"compile", sourceFile, "-o", catalogue.string()});
  ASSERT_EQ(compile.status, 0) << compile.err;
  // Language 4 is the fourth line of each message, de, so the compiled file must give "sieben".
  EXPECT_EQ(LookUpMessageInFile(catalogue, 7, 4), "sieben");
  EXPECT_FALSE(std::filesystem::exists(catalogue.string() + ".part"));

  const RunResult dump = RunKvlang(folder, {"dump", catalogue.string()});
  EXPECT_EQ(dump.status, 0) << dump.err;
  // The header counts messages and texts. Each text line is indented by two spaces although the
  // source used one, so this compares against the dump's own layout, not the input.
  EXPECT_EQ(dump.out,
            "# 1 messages, 5 texts\n\n7\n  it: \"sette\"\n  en: \"seven\"\n  fr: \"sept\"\n  de: \"sieben\"\n"
            "  es: \"siete\"\n");
}

TEST(KvlangProgramTest, MalformedSourceFailsWithFileAndLineAndWritesNothing) {
  test::ScratchFolder folder;
  // The third line opens "seven without a closing quote. The error must name the file and that
  // line, the run must exit with 1, and no catalogue file may appear.
  const auto sourceFile = folder.Write("src.txt", "7\n it: \"sette\"\n en: \"seven\n");
  const auto catalogue = folder.Path() / "langua.ge";
  const RunResult compile = RunKvlang(folder, {"compile", sourceFile, "-o", catalogue.string()});
  EXPECT_EQ(compile.status, 1);
  EXPECT_NE(compile.err.find(sourceFile + ":3: the text has no closing quote"), std::string::npos)
      << compile.err;
  EXPECT_FALSE(std::filesystem::exists(catalogue));
}

TEST(KvlangProgramTest, ReportsUnreadableInputAndWrongUsage) {
  test::ScratchFolder folder;
  const auto missing = (folder.Path() / "missing").string();
  // Unreadable input exits with 1. A missing command, or compile without -o, is a usage error and
  // exits with 2.
  EXPECT_EQ(RunKvlang(folder, {"dump", missing}).status, 1);
  EXPECT_EQ(RunKvlang(folder, {"compile", missing, "-o", (folder.Path() / "out").string()}).status, 1);
  EXPECT_EQ(RunKvlang(folder, {}).status, 2);
  EXPECT_EQ(RunKvlang(folder, {"compile", "a", "b"}).status, 2);
  // A catalogue with a problem is still printed, and the problem fails the run.
  const auto broken = folder.Write("broken.ge", Concat({Record(7, 1, 50, 9), ToBytes("x")}));
  const RunResult dump = RunKvlang(folder, {"dump", broken});
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.err.find("reaches past the end of the file"), std::string::npos) << dump.err;
  // The message number on a line of its own shows that the records were still printed despite the
  // problem.
  EXPECT_NE(dump.out.find("\n7\n"), std::string::npos) << dump.out;
}

}  // namespace
}  // namespace kv
