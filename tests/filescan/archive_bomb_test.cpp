// The nested archive bomb (zip_bomb.h): its scan must end after the budget of
// one top-level file, with the temporary copies never above it and none left
// behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_bomb.h"

namespace kv::test {
namespace {

std::uint64_t FolderBytes(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) total += entry.file_size();
  return total;
}

TEST(ArchiveBombTest, NestedBombEndsAtTheBudgetAndLeavesNoTemporaryFile) {
  ScanFixture fixture;
  const Bytes bomb = NestedZipBomb();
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
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 5u);  // one archive of each level
  // The copies of the nested archives and three bottom members cut at the
  // member limit spend the budget in the fourth; the rest is not visited.
  // Each cut is named, and the place where the file's work ended.
  EXPECT_EQ(fixture.context.counters.FilesScanned, 4u);
  const std::string bottom = path + "-->lib 0.zip-->lib 0.zip-->lib 0.zip-->lib 0.zip-->";
  constexpr std::uint32_t kNotScanned = ReportFlags::rfNotScanned | ReportFlags::EngineColumn;
  const std::string cut = "scanned only in part: it decodes to more than the limit of one member (256 MiB)";
  EXPECT_EQ(fixture.Lines(),
            (std::vector<ReportLine>{
                {bottom + "0.dll", cut, kNotScanned},
                {bottom + "1.dll", cut, kNotScanned},
                {bottom + "2.dll", cut, kNotScanned},
                {bottom + "3.dll",
                 "scan ended here: the work one file may cost was spent; the rest of the file was not scanned",
                 kNotScanned},
            }));

  // The next top-level file has a budget of its own.
  const std::string eicar = fixture.Write("EICAR.ZIP", ZipWriter().AddDeflated("EICAR.COM", EicarBytes()).Build());
  ASSERT_TRUE(scanner.ClassifyExtension(eicar));
  EXPECT_TRUE(scanner.ScanFile(eicar));
  EXPECT_EQ(scanner.DecodedBytes(), EicarBytes().size());
}

}  // namespace
}  // namespace kv::test
