// The lookup walk over catalogues built by the compiler's writer or by hand, read
// both from memory and from a file, which must agree on every case.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/message_lookup.h"
#include "tests/catalogue/catalogue_test_support.h"

namespace kv {
namespace {

using test::Bytes;
using test::Concat;
using test::Record;
using test::ToBytes;

enum class ReadFrom { Memory, File };

const char* ReadFromName(ReadFrom from) { return from == ReadFrom::Memory ? "Memory" : "File"; }
void PrintTo(ReadFrom from, std::ostream* out) { *out << ReadFromName(from); }

class MessageLookupTest : public ::testing::TestWithParam<ReadFrom> {
 protected:
  std::string Lookup(const Bytes& catalogue, MessageNumber number, std::uint16_t language) {
    if (GetParam() == ReadFrom::Memory) return LookUpMessage(catalogue, number, language);
    if (!file_ || catalogue != written_) {
      file_ = folder_.Write("langua.ge", catalogue);
      written_ = catalogue;
    }
    return LookUpMessageInFile(*file_, number, language);
  }

 private:
  test::ScratchFolder folder_;
  std::optional<std::filesystem::path> file_;
  Bytes written_;
};

struct LookupCase {
  MessageNumber number;
  std::uint16_t language;
  const char* expected;
};

TEST_P(MessageLookupTest, FindsTheFirstRecordOfTheNumberThenTheLanguage) {
  // (7,1), (7,2), (8,1): message 8 ends its group before language 2.
  const Bytes catalogue = test::BuildCatalogue({{7, 1, "sette"}, {7, 2, "seven"}, {8, 1, "otto"}});
  const std::vector<LookupCase> cases = {
      {7, 1, "sette"}, {7, 2, "seven"}, {8, 1, "otto"},
      {8, 2, ""},   // the walk runs off the end looking for language 2
      {7, 3, ""},   // no language 3 anywhere
      {9, 1, ""},   // no such number
      {7, 0, ""},   // language not yet known
      {7, 257, ""}, // a 16-bit language never matches the 8-bit field by its low byte
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(Lookup(catalogue, c.number, c.language), c.expected) << c.number << "/" << c.language;
  }
}

TEST_P(MessageLookupTest, NeverPassesToALaterRecordOfTheSameNumber) {
  // Looking for 7 in language 2 stops at (8,2): it has the language, not the number.
  const Bytes catalogue = test::BuildCatalogue({{7, 1, "sette"}, {8, 2, "eight"}, {7, 2, "seven"}});
  EXPECT_EQ(Lookup(catalogue, 7, 2), "");
  EXPECT_EQ(Lookup(catalogue, 8, 2), "eight");
}

TEST_P(MessageLookupTest, TextOfLengthZeroIsEmpty) {
  const Bytes catalogue = test::BuildCatalogue({{7, 1, ""}, {7, 2, "seven"}});
  EXPECT_EQ(Lookup(catalogue, 7, 1), "");
  EXPECT_EQ(Lookup(catalogue, 7, 2), "seven");
}

TEST_P(MessageLookupTest, ShortLastRecordKeepsTheBytesOfTheRecordBeforeIt) {
  // The text "ABCDEFGHI" is also read as a record (number 0x4241, language 'C')
  // on the way; the 3-byte tail then becomes (7, 2) with the length and offset
  // of the record before it.
  const Bytes catalogue = Concat({Record(7, 1, 9, 9), ToBytes("ABCDEFGHI"), Record(5, 1, 9, 9), Bytes{7, 0, 2}});
  EXPECT_EQ(Lookup(catalogue, 7, 2), "ABCDEFGHI");
  EXPECT_EQ(Lookup(catalogue, 7, 3), "");

  // A 4-byte tail also replaces the low byte of the length.
  const Bytes shorter = Concat({Record(7, 1, 9, 9), ToBytes("ABCDEFGHI"), Record(5, 1, 9, 9), Bytes{7, 0, 2, 3}});
  EXPECT_EQ(Lookup(shorter, 7, 2), "ABC");
}

TEST_P(MessageLookupTest, FileShorterThanOneRecordReadsOverZeros) {
  // (7, 1, length 2, offset 0): the text is the first two bytes of the file.
  EXPECT_EQ(Lookup(Bytes{7, 0, 1, 2}, 7, 1), std::string("\x07\x00", 2));
  EXPECT_EQ(Lookup(Bytes{7, 0, 1}, 7, 1), "");
  EXPECT_EQ(Lookup(Bytes{}, 7, 1), "");
}

TEST_P(MessageLookupTest, TextOutsideTheFileIsEmpty) {
  struct Case {
    const char* name;
    std::uint16_t length;
    std::uint32_t offset;
    const char* expected;
  };
  // The file is one record and the 4 bytes "text" at offset 9.
  const std::vector<Case> cases = {
      {"exactly to the end", 4, 9, "text"},
      {"one byte past the end", 5, 9, ""},
      {"offset past the end", 1, 13, ""},
      {"offset far away", 4, 100000, ""},
      {"largest offset and length", 0xFFFF, 0xFFFFFFFF, ""},
      {"empty text at the very end", 0, 13, ""},
  };
  for (const Case& c : cases) {
    const Bytes catalogue = Concat({Record(7, 1, c.length, c.offset), ToBytes("text")});
    EXPECT_EQ(Lookup(catalogue, 7, 1), c.expected) << c.name;
  }
}

TEST_P(MessageLookupTest, AnyCutOfACatalogueIsReadSafely) {
  const Bytes whole = test::BuildCatalogue(
      {{1, 1, "uno"}, {1, 2, "one"}, {2, 1, "due"}, {2, 2, "two"}, {3, 1, "tre"}, {3, 2, "three"}});
  for (std::size_t size = 0; size <= whole.size(); ++size) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    for (MessageNumber number = 0; number <= 4; ++number) {
      for (std::uint16_t language = 0; language <= 3; ++language) {
        EXPECT_LE(Lookup(cut, number, language).size(), size);
      }
    }
  }
  EXPECT_EQ(Lookup(whole, 3, 2), "three");
}

INSTANTIATE_TEST_SUITE_P(ReadFrom, MessageLookupTest, ::testing::Values(ReadFrom::Memory, ReadFrom::File),
                         [](const auto& info) { return std::string(ReadFromName(info.param)); });

}  // namespace
}  // namespace kv
