// Lines cut from a stream in chunks of any size, with a cap on their length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kvsig/clamav/line_splitter.h"

namespace kv::clamav {
namespace {

// The lines in the order they were delivered, and how many lines were over the cap.
struct Split {
  std::vector<std::string> lines;
  int overlong = 0;
};

// Feeds the text in pieces of chunk bytes, where the last piece may be shorter. Finish is needed
// because the tests' final lines have no newline and are still expected.
Split SplitInChunks(const std::string& text, std::size_t chunk, std::size_t cap) {
  Split split;
  // The first callback receives each kept line; an overlong line only calls the second and is not
  // delivered.
  LineSplitter splitter(
      cap, [&](std::string_view line) { split.lines.emplace_back(line); }, [&] { ++split.overlong; });
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    const std::string_view piece = std::string_view(text).substr(at, chunk);
    // Feed takes bytes, so the chars are viewed as uint8_t.
    splitter.Feed({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
  }
  splitter.Finish();
  return split;
}

TEST(LineSplitter, TheSameLinesWhateverTheChunks) {
  // Both CRLF and LF end a line, and the empty line is kept. "three-is-long" is 13 characters,
  // within the cap of 16. The 20 x's go over it, so that line is dropped and counted once.
  const std::string text = "one\r\ntwo\n\nthree-is-long\nfour\r\n" + std::string(20, 'x') + "\nfive";
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u}) {
    const Split split = SplitInChunks(text, chunk, 16);
    EXPECT_EQ(split.lines, (std::vector<std::string>{"one", "two", "", "three-is-long", "four", "five"}))
        << "chunk " << chunk;
    EXPECT_EQ(split.overlong, 1) << "chunk " << chunk;
  }
}

TEST(LineSplitter, ALineAtTheCapIsKeptAndItsCarriageReturnDoesNotCount) {
  for (std::size_t chunk : {1u, 5u, 100u}) {
    // Cap 8: "12345678\r" is kept because the CR is not counted, "123456789" is 9 and over the
    // cap, and the last "12345678" comes from Finish.
    const Split split = SplitInChunks("12345678\r\n123456789\n12345678", chunk, 8);
    EXPECT_EQ(split.lines, (std::vector<std::string>{"12345678", "12345678"})) << "chunk " << chunk;
    EXPECT_EQ(split.overlong, 1) << "chunk " << chunk;
  }
}

TEST(LineSplitter, ALongLineWithoutBreakCostsNoMemory) {
  // One 8 MiB line with no break, fed in 64 KiB pieces against a cap of 1024, ends as a single
  // overlong count and no line.
  const std::string text(std::size_t{8} << 20, 'a');
  const Split split = SplitInChunks(text, 1 << 16, 1024);
  EXPECT_TRUE(split.lines.empty());
  EXPECT_EQ(split.overlong, 1);
}

}  // namespace
}  // namespace kv::clamav
