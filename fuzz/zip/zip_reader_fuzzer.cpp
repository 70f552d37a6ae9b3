// Feeds arbitrary bytes to the ZIP reader as an archive file, walks every
// member and decodes it alternately into a checking hook and, with the writing
// hook, into a file. Besides the sanitizers' findings it stops on any broken
// promise of the reader: windows out of order or too large, output past the
// limits, a file that does not end where the member ended.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/zip/zip_reader.h"
#include "formats/zip/zip_writing_hook.h"
#include "fuzz/support/window_checks.h"

namespace {

using kv::fuzz::Require;

// What one input may inflate to. Each output byte costs about as much as a
// whole small archive, so inputs that inflate to megabytes would crowd out the
// many small ones that reach new places; the limits themselves are still met
// (and checked) by any member that inflates past them.
constexpr std::uint64_t kMemberLimit = 128 << 10;
constexpr std::uint64_t kBudget = 256 << 10;

int MemoryFile(const char* name) {
  const int fd = ::memfd_create(name, MFD_CLOEXEC);
  Require(fd >= 0);
  return fd;
}

std::uint64_t FileSize(int fd) {
  struct stat info {};
  Require(::fstat(fd, &info) == 0);
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int archive = MemoryFile("archive");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(archive, data + done, size - done);
    Require(n > 0);
    done += static_cast<std::size_t>(n);
  }
  const int output = MemoryFile("member");

  kv::ZipOutputBudget budget(kBudget);
  std::uint64_t spent = 0;
  kv::ZipEntry entry;
  entry.MemberLimit = kMemberLimit;
  entry.Budget = &budget;
  entry.Progress = [&](std::uint64_t bytesOut, std::uint32_t) { Require(bytesOut <= kMemberLimit); };
  kv::ZipOpen("/proc/self/fd/" + std::to_string(archive), entry);
  bool toFile = false;
  int members = 0;
  while (entry.Status == kv::ZipStatus::Ok) {
    Require(++members <= 0x10000);
    kv::ZipExtractResult result = kv::ZipExtractResult::Ok;
    if (toFile) {
      Require(::lseek(output, 0, SEEK_SET) == 0);
      kv::ZipWritingHook hook(output);
      result = kv::ZipExtract(entry, hook);
      Require(!hook.Failed());
      Require(FileSize(output) == entry.BytesOut);
    } else {
      kv::fuzz::CheckingWindowHook hook(kv::kZipWindowSize);
      result = kv::ZipExtract(entry, hook);
      Require(hook.Delivered() == entry.BytesOut);
    }
    (void)result;
    spent += entry.BytesOut;
    Require(entry.BytesOut <= kMemberLimit);
    Require(spent + budget.Remaining() == kBudget);
    toFile = !toFile;
    kv::ZipNext(entry);
  }
  Require(entry.Status != kv::ZipStatus::Ok);
  kv::ZipClose(entry);
  ::close(output);
  ::close(archive);
  return 0;
}
