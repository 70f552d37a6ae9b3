// Feeds arbitrary bytes to the container reader, walks every member and reads
// it under small limits (or, for some inputs, passes members over unread, so
// that the way to the next header is decoded too; or reads it as a ZIP
// archive's other methods are read). Besides the sanitizers' findings it stops on any
// broken promise of the reader: windows out of order or too large, output
// past the limits, EndMember not called exactly once.

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "formats/archive/archive_reader.h"
#include "fuzz/support/window_checks.h"

namespace {

using kv::fuzz::Require;

constexpr std::uint64_t kMemberLimit = 128 << 10;
constexpr std::uint64_t kBudget = 256 << 10;
constexpr std::uint64_t kReadBudget = 4 << 20;
constexpr std::size_t kWindowSize = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("container", MFD_CLOEXEC);
  Require(fd >= 0);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    Require(n > 0);
    done += static_cast<std::size_t>(n);
  }
  kv::ZipOutputBudget budget(kBudget, kReadBudget, 4096);
  kv::ArchiveReadOptions options;
  options.MemberLimit = kMemberLimit;
  options.WindowSize = kWindowSize;
  options.Budget = &budget;
  // The input's length picks the way through it, so every input keeps all its bytes.
  if (size % 4 == 1) options.Formats = kv::ArchiveFormats::ZipOnly;
  const bool skipEveryOther = size % 4 >= 2;
  auto opened = kv::ArchiveReader::Open(fd, "fuzz.gz", options);
  std::uint64_t spent = 0;
  if (opened.Reader) {
    kv::ArchiveMember member;
    std::uint64_t index = 0;
    while (opened.Reader->Next(member) == kv::ArchiveStatus::Ok) {
      if (skipEveryOther && index++ % 2 == 0) continue;
      kv::fuzz::CheckingWindowHook hook(kWindowSize);
      const kv::ArchiveStatus status = opened.Reader->ReadMember(hook);
      Require(hook.Ends() == 1);
      Require(hook.Delivered() <= kMemberLimit);
      if (status != kv::ArchiveStatus::Ok && status != kv::ArchiveStatus::Limit && status != kv::ArchiveStatus::Stopped)
        Require(!opened.Reader->Error().empty());
      spent += hook.Delivered();
      // Members passed over in a compressed stream are paid for too.
      Require(spent + budget.Remaining() <= kBudget);
    }
  } else {
    Require(!opened.Error.empty());
  }
  Require(::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(size));
  ::close(fd);
  return 0;
}
