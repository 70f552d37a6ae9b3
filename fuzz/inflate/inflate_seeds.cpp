// Writes the seed corpus of inflate_differential_fuzzer: raw DEFLATE streams
// of program-like, text and random bytes at every compression level and
// strategy (stored, fixed and dynamic blocks, long matches), whole and cut
// short, each behind one byte that chooses the reader's sizes.
//
//   inflate_seeds FOLDER

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/zip/writer/zip_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes a raw DEFLATE stream, with no zlib header or trailer because the window bits are negative.
// It returns an empty vector if deflateInit2 fails. The output buffer is sized by deflateBound, so
// one Z_FINISH call is meant to finish the stream.
Bytes Deflate(const Bytes& data, int level, int strategy) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) return {};
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Trims the bound-sized buffer down to the bytes deflate actually wrote.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::vector<Bytes> Contents() {
  std::vector<Bytes> contents;
  std::uint32_t state = 1998;
  // Linear congruential generator that wraps modulo 2^32. Its fixed seed makes every run produce
  // the same corpus.
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  Bytes program(40000);
  for (std::size_t i = 0; i < program.size(); ++i) {  // opcodes, small operands, repeats
    // Bytes at i = 0, 7, 14, … are 0x8B. The other bytes come from bits 16 and up of the
    // generator, reduced to 0..23.
    program[i] = (i % 7 == 0) ? 0x8B : static_cast<std::uint8_t>((next() >> 16) % 24);
  }
  program[0] = 'M';
  program[1] = 'Z';
  contents.push_back(program);
  const std::string text = "scan the folder and report every file that holds a known virus\n";
  Bytes prose;
  while (prose.size() < 70000) prose.insert(prose.end(), text.begin(), text.end());
  contents.push_back(prose);
  Bytes noise(5000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(next() >> 24);
  contents.push_back(noise);
  // A long run of zero bytes, to draw out long matches.
  contents.push_back(Bytes(100000, 0));
  contents.push_back(Bytes{'E', 'I', 'C', 'A', 'R'});
  contents.push_back(Bytes{});
  return contents;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inflate_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int count = 0;
  // 6 contents × 4 levels × 4 strategies × 2 cuts gives 192 seeds, so this byte goes from 0 to 191
  // and never wraps.
  std::uint8_t sizes = 0;
  for (const Bytes& content : Contents()) {
    for (int level : {0, 1, 6, 9}) {
      for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
        const Bytes stream = Deflate(content, level, strategy);
        // Each stream is written whole and cut to half its length rounded down; for example, a
        // 7-byte stream is also written as 3 bytes.
        for (std::size_t cut : {stream.size(), stream.size() / 2}) {
          Bytes seed{sizes++};
          seed.insert(seed.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
          kv::test::WriteFileBytes(folder / ("seed" + std::to_string(count++)), seed);
        }
      }
    }
  }
  std::printf("%d seeds in %s\n", count, folder.c_str());
  return 0;
}
