// Feeds arbitrary bytes, as a document file, to the macro check (the compound
// reader, the macro tree matcher, the name lists) and then to the macro
// removal. A report of more than one line for one document, a finding that is
// not counted, or a removal that changes the file's size stops the fuzzer.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "scan/macro/document_check.h"
#include "scan/macro/macro_removal.h"
#include "tools/kvsig/signature_compiler.h"

namespace {

// Macro signatures that share beginnings, so that the tree has branches, runs
// and leaves to walk.
const char kSignatures[] =
    "macro Karvelon test macro = 4B415256454C4F4E2D544553542D4D4143524F\n"
    "macro Fuzz macro one = 4B415256454C4F4E2D46555A5A31\n"
    "macro Fuzz macro two = 4B415256454C4F4E2D46555A5A32\n"
    "macro Fuzz short = 5375622041\n";

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Harness {
  kv::ReportList report;
  kv::ScanContext context;
  int fd = -1;
  std::string path;
};

// The database goes to a private folder that is removed once loaded (the macro
// name file stays open); the document lives in memory (a memfd) and is opened
// by its /proc path, so no input costs a disk write.
Harness& TheHarness() {
  static Harness* harness = [] {
    auto* h = new Harness;
    std::string folder = (std::filesystem::temp_directory_path() / "kvfuzz-document-XXXXXX").string();
    Require(::mkdtemp(folder.data()) != nullptr);
    kv::sig::WriteDatabase(kv::sig::CompileSignatures({{"fuzz.kvsig", kSignatures}}), folder);
    h->context.programFolder = folder + "/";
    Require(h->context.engine.database.LoadSignatures(h->context.programFolder) == kv::LoadResult::Ok);
    Require(h->context.engine.database.OpenMacroNameFile(h->context.programFolder));
    std::filesystem::remove_all(folder);
    h->context.report = &h->report;
    h->fd = ::memfd_create("kvfuzz-document", MFD_CLOEXEC);
    Require(h->fd >= 0);
    h->path = "/proc/self/fd/" + std::to_string(h->fd);
    return h;
  }();
  return *harness;
}

void WriteDocument(const Harness& h, const std::uint8_t* data, std::size_t size) {
  Require(::ftruncate(h.fd, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(h.fd, data + done, size - done, static_cast<off_t>(done));
    Require(put > 0);
    done += static_cast<std::size_t>(put);
  }
}

std::uint64_t DocumentSize(const Harness& h) {
  struct stat info {};
  Require(::fstat(h.fd, &info) == 0);
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = TheHarness();
  WriteDocument(h, data, size);
  h.report.ClearReport();
  h.context.counters = {};

  const bool found = kv::CheckDocument(h.context, h.path, "fuzz.doc");
  Require(h.report.size() <= 1);
  Require(h.context.counters.InfectedFound == (found ? 1u : 0u));
  Require(!found || h.report.size() == 1);

  // Whether it cleaned or refused, the document keeps its size.
  static_cast<void>(kv::RemoveMacros(h.path));
  Require(DocumentSize(h) == size);
  return 0;
}
