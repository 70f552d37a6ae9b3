// The file window reader: which window of a file ends up in place, following
// executable headers and jumps, and the type detection of in-memory windows.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "engine/window_reader.h"
#include "tests/engine/database_builder.h"

namespace kv::test {
namespace {

constexpr std::uint32_t kWindowSize = 4000;

// Bytes that the reader never follows (no E8, E9, EA or "M").
Bytes Filler(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x10 + i % 13);
  return bytes;
}

// `file` with `bytes` written over it at `at`.
Bytes With(Bytes file, std::size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  return file;
}

Bytes Le16(std::uint16_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}
Bytes Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}
Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}
Bytes Op(std::uint8_t opcode, const Bytes& operand) {
  Bytes bytes{opcode};
  bytes.insert(bytes.end(), operand.begin(), operand.end());
  return bytes;
}

// A DOS executable of `size` bytes with the given header words.
Bytes Executable(std::size_t size, std::uint16_t pages, std::uint16_t headerParagraphs,
                 std::uint16_t ip, std::uint16_t cs, const char* signature = "MZ") {
  Bytes file = Filler(size);
  file = With(file, 0, {static_cast<std::uint8_t>(signature[0]), static_cast<std::uint8_t>(signature[1])});
  file = With(file, 4, Le16(pages));
  file = With(file, 8, Le16(headerParagraphs));
  file = With(file, 20, Le16(ip));
  return With(file, 22, Le16(cs));
}

class WindowReader : public ::testing::Test {
 protected:
  WindowReader() { SetMatchWindow(window, kWindowSize, buffer.Data()); }

  // Writes `content` as the file, opens it and reads its head.
  void ReadHead(const Bytes& content) {
    WriteFile(folder.Path() / "file", content);
    file = FileHandle::OpenForReading((folder.Path() / "file").string());
    ASSERT_TRUE(file.IsOpen());
    window.ScanEnd = static_cast<std::uint32_t>(content.size());
    ReadFileHead(window, file);
  }

  // The window holds the file's bytes from WindowOffset, as many as there are.
  void ExpectWindowHolds(const Bytes& content) {
    const std::size_t from = std::min<std::size_t>(window.WindowOffset, content.size());
    const std::size_t expected = std::min<std::size_t>(kWindowSize, content.size() - from);
    ASSERT_EQ(window.Count, expected);
    EXPECT_TRUE(std::equal(content.begin() + static_cast<std::ptrdiff_t>(from),
                           content.begin() + static_cast<std::ptrdiff_t>(from + expected),
                           window.Buffer));
  }

  ScratchFolder folder{"kv-engine"};
  ExactBuffer buffer{kWindowSize};
  MatchWindow window;
  FileHandle file;
};

TEST_F(WindowReader, HeadAndEntryPoint) {
  struct Case {
    const char* what;
    Bytes file;
    std::uint32_t windowOffset;
    bool endReached;
    bool programMode;
    std::uint8_t windowClass = kClassFile;
    std::optional<std::uint32_t> scanEnd = {};  // the file size when not given
    std::optional<std::uint32_t> entryOffset = {};  // WindowOffset when not given
  };
  const Bytes ms18(18, 'M');
  const Bytes ms19(19, 'M');
  const Case cases[] = {
      {"empty file", {}, 0, true, false},
      {"small file", Filler(100), 0, true, false},
      {"exactly one window", Filler(4000), 0, false, false},
      {"one byte more than a window", Filler(4001), 0, false, false},
      {"small file starting with E9", With(Filler(1000), 0, Op(0xE9, Le16(0x100))), 0x103, true, true},
      {"small file starting with E8", With(Filler(1000), 0, Op(0xE8, Le16(0x100))), 0x103, true, true},
      {"large file starting with E9", With(Filler(5000), 0, Op(0xE9, Le16(0x100))), 0, false, true},
      {"jump of displacement 0", With(Filler(1000), 0, Op(0xE9, Le16(0))), 0, true, false},
      {"jump cut by the end of the file", {0xE9, 0x10}, 0, true, false},
      // A target before the start cannot be positioned to: the head stays.
      {"jump back before the file", With(Filler(1000), 0, Op(0xE9, Le16(0xFFF0))), 0, true, true},
      {"far jump to a negative position", With(Filler(8000), 0, Op(0xEA, Le32(0x80000000))), 0, false,
       true},
      {"far jump in a large file",
       With(Filler(8000), 0, Op(0xEA, Le32(5995))), 6000, false, true},
      {"far jump past the end of the file", With(Filler(100), 0, Op(0xEA, Le32(9995))), 10000, true,
       true},
      {"chain: far jump, then a jump back",
       With(With(Filler(1000), 0, Op(0xEA, Le32(495))), 500, Op(0xE9, Le16(0xFF00))), 247, true, true},
      {"18 M then a jump is followed", With(Filler(1000), 0, Concat(ms18, Op(0xE9, Le16(0x100)))),
       18 + 0x103, true, true},
      {"19 M use up the steps", With(Filler(1000), 0, Concat(ms19, Op(0xE9, Le16(0x100)))), 0, true,
       true},
      {"executable in the window, jump at its entry",
       With(Executable(1024, 2, 2, 0x10, 0), 48, Op(0xE9, Le16(0x64))), 48 + 0x67, true, true,
       kClassProgram, 1024},
      {"executable in the window, plain entry", Executable(1024, 2, 2, 0x10, 0), 0, true, true,
       kClassProgram, 1024, 48},
      {"entry segment wraps at 65536 paragraphs", Executable(1024, 2, 2, 0x23, 0xFFFF), 0, true, true,
       kClassProgram, 1024, 51},
      {"ZM header", Executable(1024, 2, 2, 0x10, 0, "ZM"), 0, true, true, kClassProgram, 1024, 48},
      {"executable larger than the window", Executable(12000, 20, 2, 0, 0x100), 4128, false, true,
       kClassProgram, 10240},
      {"entry beyond the image", Executable(600, 1, 2, 0, 0x40), 0, true, true, kClassProgram, 512,
       1056},
      {"header cut short", {'M', 'Z'}, 0, true, true, kClassProgram, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadHead(c.file);
    EXPECT_EQ(window.WindowOffset, c.windowOffset);
    EXPECT_EQ(window.EntryOffset, c.entryOffset.value_or(c.windowOffset));
    EXPECT_EQ(window.EndReached, c.endReached);
    EXPECT_EQ(window.ProgramMode, c.programMode);
    EXPECT_EQ(window.WindowClass, c.windowClass);
    EXPECT_EQ(window.ScanEnd, c.scanEnd.value_or(static_cast<std::uint32_t>(c.file.size())));
    ExpectWindowHolds(c.file);
  }
}

TEST_F(WindowReader, HeaderCopyAndArchiveMark) {
  ReadHead(With(Filler(100), 30, {'P', 'K'}));
  EXPECT_EQ(window.ArchiveMark, 'P' | 'K' << 8);
  EXPECT_EQ(window.HeaderCopy[27], 0x10 + 27 % 13);
  ReadHead({'P', 'K', 3});
  EXPECT_EQ(window.ArchiveMark, 0);
  EXPECT_EQ(window.HeaderCopy[0], 'P');
  EXPECT_EQ(window.HeaderCopy[2], 3);
  for (std::size_t i = 3; i < kHeaderCopySize; ++i) EXPECT_EQ(window.HeaderCopy[i], 0) << i;
}

// A file that cannot be read leaves an empty window, not the previous one.
TEST_F(WindowReader, FailedReadLeavesNothingToMatch) {
  ReadHead(Filler(500));
  FileHandle unreadable;  // never opened: every read fails
  ReadFileHead(window, unreadable);
  EXPECT_EQ(window.Count, 0u);
  ReadFileTail(window);
  EXPECT_EQ(window.Count, 0u);
}

// A jump whose target cannot be read empties the window: the bytes before the
// jump must not be matched as if they stood at its target. The process's own
// memory, read as a file, gives a real read failure at an address where
// nothing is mapped; the head is read from a buffer of this test.
TEST_F(WindowReader, MoveWhoseReadFailsEmptiesTheWindow) {
  constexpr std::uint32_t kUnmapped = 0x1000;  // below the lowest address the system maps
  const Bytes head = With(Filler(kWindowSize), 0, Op(0xEA, Le32(kUnmapped - 5)));
  FileHandle memory = FileHandle::OpenForReading("/proc/self/mem");
  ASSERT_TRUE(memory.IsOpen());
  ASSERT_TRUE(memory.SeekTo(reinterpret_cast<std::uintptr_t>(head.data())));
  window.ScanEnd = kWindowSize;
  ReadFileHead(window, memory);
  EXPECT_EQ(window.WindowOffset, kUnmapped);
  EXPECT_EQ(window.Count, 0u);
}

// Only regular files open: a folder, a FIFO or a device is refused at once,
// so a scan never waits on one.
TEST_F(WindowReader, OnlyRegularFilesOpen) {
  EXPECT_FALSE(FileHandle::OpenForReading(folder.Path().string()).IsOpen());
  const auto fifo = folder.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(FileHandle::OpenForReading(fifo.string()).IsOpen());
  EXPECT_FALSE(FileHandle::OpenForReading("/dev/null").IsOpen());
}

TEST_F(WindowReader, Tail) {
  struct Case {
    const char* what;
    Bytes file;
    std::uint32_t windowOffset;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"smaller than a window", Filler(3999), 0, 0},
      {"exactly one window: the same bytes again", Filler(4000), 0, 4000},
      {"larger file", Filler(9000), 5000, 4000},
      {"tail of the image, not of the file", Executable(12000, 20, 2, 0, 0x100), 6240, 4000},
      {"image larger than the file", Executable(7000, 20, 2, 0, 0x100), 6240, 760},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadHead(c.file);
    ReadFileTail(window);
    EXPECT_EQ(window.Count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(window.WindowOffset, c.windowOffset);
      EXPECT_EQ(window.EntryOffset, c.windowOffset);
      ExpectWindowHolds(c.file);
    }
  }
}

TEST(DetectWindowType, EntryOffsets) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::int32_t entry;
    bool programMode;
    std::uint8_t windowClass = kClassFile;
    std::uint32_t scanEnd = 777;  // the member size the caller set
  };
  const Case cases[] = {
      {"empty window", {}, 0, false},
      {"plain bytes", {0x10, 0x11}, 0, false},
      {"near jump", Op(0xE9, Le16(0x100)), 0x103, true},
      {"near call", Op(0xE8, Le16(0x100)), 0x103, true},
      {"M M then a jump", Concat({'M', 'M'}, Op(0xE9, Le16(0x20))), 2 + 0x20 + 3, true},
      {"backward jump", Op(0xE9, Le16(0xFFF0)), -13, true},
      {"jump of displacement 0", Op(0xE9, Le16(0)), 0, false},
      {"jump cut by the window end", {0xE9, 0x01}, 0, false},
      {"far jump", Op(0xEA, Le32(0x1000)), 0x1005, true},
      {"far jump wrapping", Op(0xEA, Le32(0xFFFFFFFF)), 4, true},
      {"far jump cut by the window end", {0xEA, 1, 2, 3}, 0, false},
      {"M then another byte", {'M', 0x10}, 0, true},
      {"nothing but M", Bytes(10, 'M'), 0, true},
      {"executable", Executable(64, 3, 2, 0x10, 0), 48, true, kClassProgram, 1536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExactBuffer bytes(c.bytes);
    MatchWindow window;
    window.Buffer = bytes.Data();
    window.Count = bytes.Size();
    window.ScanEnd = 777;
    window.WindowOffset = 99;
    window.ProgramMode = true;
    window.WindowClass = kClassSector;
    EXPECT_EQ(DetectWindowType(window), c.entry);
    EXPECT_EQ(window.ProgramMode, c.programMode);
    EXPECT_EQ(window.WindowClass, c.windowClass);
    EXPECT_EQ(window.ScanEnd, c.scanEnd);
    EXPECT_EQ(window.WindowOffset, 0u);
    const std::size_t kept = std::min<std::size_t>(c.bytes.size(), kHeaderCopySize);
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(kept),
                           window.HeaderCopy.begin()));
  }
}

// A window whose buffer is missing holds nothing, whatever its count says.
TEST(DetectWindowType, WindowWithoutABufferHoldsNothing) {
  MatchWindow window;
  window.Count = 100;
  window.ProgramMode = true;
  window.WindowClass = kClassSector;
  window.HeaderCopy.fill(0xAA);
  EXPECT_EQ(DetectWindowType(window), 0);
  EXPECT_FALSE(window.ProgramMode);
  EXPECT_EQ(window.WindowClass, kClassFile);
  EXPECT_EQ(window.HeaderCopy, decltype(window.HeaderCopy){});
}

}  // namespace
}  // namespace kv::test
