#include "tests/zip/writer/zip_bomb.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace kv::test {

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// Sixteen members sharing one deflated content (deflated once, not sixteen times).
Bytes SixteenOf(const std::string& prefix, const std::string& extension, const Bytes& deflated,
                std::uint32_t size) {
  ZipWriter zip;
  for (int i = 0; i < kBombFanOut; ++i) {
    ZipMemberSpec member;
    member.Name = prefix + "0123456789abcdef"[i] + extension;
    member.Method = 8;
    member.RawData = deflated;
    member.CentralUncompressedSize = size;
    zip.Add(std::move(member));
  }
  return zip.Build();
}

}  // namespace

// One MiB deflated from a fresh state and ended with a full flush needs
// nothing before it and ends on a byte boundary, so copies of it may follow
// one another; an empty final block (03 00) ends the stream.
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

Bytes NestedZipBomb() {
  Bytes level = SixteenOf("", ".dll", DeflatedZeros(kBombBottomMebibytes), kBombBottomMebibytes * kMebibyte);
  for (int depth = 0; depth < 4; ++depth) {
    const Bytes deflated = RawDeflate(level, 9);
    level = SixteenOf("lib ", ".zip", deflated, static_cast<std::uint32_t>(level.size()));
  }
  return level;
}

}  // namespace kv::test
