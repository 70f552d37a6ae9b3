// Feeds arbitrary bytes to the compound document reader, once as a whole
// document file (opened for writing, so that writing back is fuzzed too) and
// once as a bare command table. A write that grows the file, or a transfer
// that reports more bytes than asked, stops the fuzzer.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scan/compound/command_table.h"
#include "scan/compound/compound_document.h"

namespace {

// The document lives in memory (a memfd) and the reader opens it by its
// /proc path, so every input costs no disk writes.
struct Scratch {
  int fd = -1;
  std::string path;
};

const Scratch& ScratchFile() {
  static const Scratch scratch = [] {
    Scratch s;
    s.fd = ::memfd_create("kvfuzz-compound", MFD_CLOEXEC);
    if (s.fd < 0) std::abort();
    s.path = "/proc/self/fd/" + std::to_string(s.fd);
    return s;
  }();
  return scratch;
}

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void WriteScratch(const Scratch& scratch, const std::uint8_t* data, std::size_t size) {
  Require(::ftruncate(scratch.fd, 0) == 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::pwrite(scratch.fd, data + done, size - done, static_cast<off_t>(done));
    Require(put > 0);
    done += static_cast<std::size_t>(put);
  }
}

std::uint64_t ScratchSize(const Scratch& scratch) {
  struct stat info {};
  Require(::fstat(scratch.fd, &info) == 0);
  return static_cast<std::uint64_t>(info.st_size);
}

void FuzzCommandTable(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: a read past the table lands in the sanitizer's red zone.
  auto table = std::make_unique<std::uint8_t[]>(size);
  std::copy(data, data + size, table.get());
  const std::span<const std::uint8_t> bytes(table.get(), size);
  const auto layout = kv::ParseCommandTable(bytes);
  if (!layout) return;
  std::size_t at = layout->FirstDescriptor;
  for (int guard = 0; guard <= 0xFFFF; ++guard) {
    const auto macro = kv::ReadMacroDescriptor(bytes, at);
    Require(macro.has_value());
    kv::FindMacroNameEntries(bytes, *layout, macro->NameId);
    const auto next = kv::NextMacroDescriptor(bytes, at);
    if (!next) return;
    at = *next;
  }
}

void FuzzDocument(const std::uint8_t* data, std::size_t size) {
  const Scratch& scratch = ScratchFile();
  WriteScratch(scratch, data, size);

  kv::CompoundDocument doc;
  const kv::DocumentStatus status = doc.OpenWordDocument(scratch.path, kv::DocumentAccess::ReadWrite);
  std::vector<std::uint8_t> probe(1024);
  doc.SetStreamPos(size / 3);
  Require(doc.ReadStream(probe) <= probe.size());
  doc.MapStreamOffset(size);
  if (status == kv::DocumentStatus::Opened) {
    do {
      doc.FindMacroNames();
      for (auto& byte : doc.CurrentMacroName()) byte = ' ';
      for (auto& byte : doc.CurrentFirstListText()) byte = ' ';
      const kv::MacroDescriptor macro = doc.CurrentMacro();
      doc.MapStreamOffset(macro.TextOffset);
      auto window = std::make_unique<std::uint8_t[]>(std::min<std::uint32_t>(macro.TextLength, 4000));
      const std::span<std::uint8_t> text(window.get(), std::min<std::uint32_t>(macro.TextLength, 4000));
      doc.SetStreamPos(macro.TextOffset);
      const std::size_t got = doc.ReadStream(text);
      Require(got <= text.size());
      for (auto& byte : text) byte = static_cast<std::uint8_t>(macro.Key ^ 0x20);
      doc.SetStreamPos(macro.TextOffset);
      Require(doc.WriteStream(text) <= text.size());
    } while (doc.NextMacro() == kv::NextMacroResult::Moved);
    doc.SetStreamPos(doc.TableOffset());
    Require(doc.WriteStream(doc.Table()) <= doc.TableLength());
  }
  doc.CloseWordDocument();
  Require(ScratchSize(scratch) == size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzCommandTable(data, size);
  FuzzDocument(data, size);
  return 0;
}
