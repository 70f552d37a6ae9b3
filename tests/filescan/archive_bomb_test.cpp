// A nested archive bomb in the manner of the well-known 42-kilobyte one: five
// levels of sixteen archives, and at the bottom members that each inflate to
// more zeros than the member limit (four gigabytes in each bottom archive). Its scan must end after the budget of one top-level file,
// with the temporary copies never above it and none left behind.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;
constexpr std::uint32_t kBottomMebibytes = 257;
constexpr int kFanOut = 16;

// Raw DEFLATE data of `mebibytes` MiB of zeros, made without holding them: one
// MiB deflated from a fresh state and ended with a full flush needs nothing
// before it and ends on a byte boundary, so copies of it may follow one
// another; an empty final block (03 00) ends the stream.
Bytes DeflatedZeros(std::uint32_t mebibytes) {
  z_stream zs{};
  if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  Bytes zeros(kMebibyte, 0);
  Bytes chunk(deflateBound(&zs, kMebibyte) + 16);
  zs.next_in = zeros.data();
  zs.avail_in = static_cast<uInt>(zeros.size());
  zs.next_out = chunk.data();
  zs.avail_out = static_cast<uInt>(chunk.size());
  const int rc = deflate(&zs, Z_FULL_FLUSH);
  chunk.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_OK || zs.avail_in != 0) throw std::runtime_error("deflate");
  Bytes out;
  out.reserve(chunk.size() * mebibytes + 2);
  for (std::uint32_t i = 0; i < mebibytes; ++i) out.insert(out.end(), chunk.begin(), chunk.end());
  out.push_back(0x03);
  out.push_back(0x00);
  return out;
}

// Sixteen members sharing one deflated content (deflated once, not sixteen times).
Bytes SixteenOf(const std::string& prefix, const std::string& extension, const Bytes& deflated,
                std::uint32_t size) {
  ZipWriter zip;
  for (int i = 0; i < kFanOut; ++i) {
    ZipMemberSpec member;
    member.Name = prefix + "0123456789abcdef"[i] + extension;
    member.Method = 8;
    member.RawData = deflated;
    member.CentralUncompressedSize = size;
    zip.Add(std::move(member));
  }
  return zip.Build();
}

Bytes NestedBomb() {
  Bytes level = SixteenOf("", ".dll", DeflatedZeros(kBottomMebibytes), kBottomMebibytes * kMebibyte);
  for (int depth = 0; depth < 4; ++depth) {
    const Bytes deflated = RawDeflate(level, 9);
    level = SixteenOf("lib ", ".zip", deflated, static_cast<std::uint32_t>(level.size()));
  }
  return level;
}

std::uint64_t FolderBytes(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) total += entry.file_size();
  return total;
}

TEST(ArchiveBombTest, NestedBombEndsAtTheBudgetAndLeavesNoTemporaryFile) {
  ScanFixture fixture;
  const Bytes bomb = NestedBomb();
  ASSERT_LT(bomb.size(), 64u * 1024);  // a small file ...
  const std::string path = fixture.Write("42.zip", bomb);
  // The copies are at their largest while the bottom members decode, which
  // takes thousands of windows: a look every 256 windows sees them.
  std::uint64_t largestCopies = 0;
  std::uint64_t pumps = 0;
  fixture.context.callbacks.Pump = [&] {
    if (pumps++ % 256 == 0) largestCopies = std::max(largestCopies, FolderBytes(fixture.TempFolder()));
  };
  FileScanner scanner(fixture.context);
  ASSERT_TRUE(scanner.ClassifyExtension(path));

  EXPECT_FALSE(scanner.ScanFile(path));
  // ... that would decode to some 257 TiB: the budget ends it.
  EXPECT_EQ(scanner.DecodedBytes(), kZipFileBudget);
  EXPECT_LE(largestCopies, kZipFileBudget);
  EXPECT_GT(largestCopies, 0u);
  EXPECT_TRUE(fixture.TempFiles().empty());
  EXPECT_TRUE(fixture.Lines().empty());
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 5u);  // one archive of each level
  EXPECT_EQ(fixture.context.counters.FilesScanned, 16u);   // the bottom members, all cut

  // The next top-level file has a budget of its own.
  const std::string eicar = fixture.Write("EICAR.ZIP", ZipWriter().AddDeflated("EICAR.COM", EicarBytes()).Build());
  ASSERT_TRUE(scanner.ClassifyExtension(eicar));
  EXPECT_TRUE(scanner.ScanFile(eicar));
  EXPECT_EQ(scanner.DecodedBytes(), EicarBytes().size());
}

}  // namespace
}  // namespace kv::test
