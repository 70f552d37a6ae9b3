// Writes the seed corpus of the ZIP reader fuzzer into the folder named on the
// command line: small archives of every shape the reader knows, made by the
// test ZIP writer.

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/zip/writer/zip_writer.h"

namespace {

using kv::test::Bytes;
using kv::test::ToBytes;
using kv::test::ZipWriter;

// Fills `size` bytes by cycling through `text`, so Repeated("x", 40) is forty 'x' bytes. `text`
// must not be empty, since its size is the divisor.
Bytes Repeated(std::string_view text, std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(text[i % text.size()]);
  return out;
}

// Each block builds one archive with a fresh writer, and the first string of each pair becomes its
// file name in the corpus folder.
std::vector<std::pair<std::string, Bytes>> Seeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  {
    ZipWriter w;
    w.AddStored("a.com", ToBytes("stored member"));
    seeds.emplace_back("stored", w.Build());
  }
  {
    ZipWriter w;
    // 100000 bytes of repeating text, which deflate small but stay under the fuzzer's 128 KiB
    // member limit when inflated.
    w.AddDeflated("b.exe", Repeated("deflated across windows ", 100000));
    seeds.emplace_back("deflated-windows", w.Build());
  }
  {
    ZipWriter w;
    // A directory entry with no data, a deflated member inside it and a stored member.
    w.AddStored("dir/", {}).AddDeflated("dir/c.doc", ToBytes("a document")).AddStored("d.com", Repeated("x", 40));
    w.Comment = "an archive comment";
    seeds.emplace_back("members-and-comment", w.Build());
  }
  {
    ZipWriter w;
    // The local extra field (300 bytes) differs from the central one (8 bytes), so the two headers
    // disagree in length.
    w.AddDeflated("e.exe", Repeated("long local extra ", 3000)).Last().LocalExtra = Bytes(300, 0x55);
    w.Last().CentralExtra = Bytes(8, 0x11);
    w.Last().CentralComment = "member comment";
    seeds.emplace_back("extra-fields", w.Build());
  }
  {
    ZipWriter w;
    // The central uncompressed size and the local compressed size both disagree with the data, and
    // the entry count claims three members where one is written.
    w.AddDeflated("f.exe", Repeated("lying sizes ", 2000)).Last().CentralUncompressedSize = 5;
    w.Last().LocalCompressedSize = 0xFFFFFFFF;
    w.EntryCount = 3;
    seeds.emplace_back("lying-sizes", w.Build());
  }
  {
    ZipWriter w;
    w.AddDeflated("g.exe", Repeated("overlap ", 20000));
    // The second entry's local header offset is 0, the first member's header, so two entries lead
    // to the same data.
    w.AddDeflated("again.exe", {}).Last().LocalHeaderOffset = 0;
    seeds.emplace_back("overlapping", w.Build());
  }
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Any filesystem error while creating the folder or writing a seed is printed and gives exit
  // status 1.
  try {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : Seeds()) kv::test::WriteFileBytes(folder / name, bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
