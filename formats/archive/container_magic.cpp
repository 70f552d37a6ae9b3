#include "formats/archive/container_magic.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/files/file_reads.h"

namespace kv {
namespace {

constexpr std::size_t kHeadSize = 512;
constexpr std::uint64_t kIsoMarkOffset = 32769;
constexpr std::size_t kIsoMarkSize = 5;
constexpr std::size_t kTarMagicOffset = 257;

struct Magic {
  std::size_t Offset;
  std::string_view Bytes;
};

using namespace std::string_view_literals;

// The opening bytes of what libarchive reads besides ZIP. Left out on
// purpose: lzma's "alone" header (three loose bytes that plain data has as
// often) and uuencode (text).
constexpr std::array kOtherMagics = {
    Magic{0, "\x1f\x8b"sv},                      // gzip
    Magic{0, "BZh"sv},                           // bzip2
    Magic{0, "\xfd" "7zXZ\x00"sv},               // xz
    Magic{0, "\x28\xb5\x2f\xfd"sv},              // zstd
    Magic{0, "\x04\x22\x4d\x18"sv},              // lz4
    Magic{0, "\x1f\x9d"sv},                      // compress
    Magic{0, "LZIP"sv},                          // lzip
    Magic{0, "7z\xbc\xaf\x27\x1c"sv},            // 7z
    Magic{0, "Rar!\x1a\x07"sv},                  // RAR 4 and 5
    Magic{0, "MSCF\x00\x00\x00\x00"sv},          // cab
    Magic{0, "!<arch>\n"sv},                     // ar, and so .deb
    Magic{0, "070707"sv},                        // cpio, odc
    Magic{0, "070701"sv},                        // cpio, newc
    Magic{0, "070702"sv},                        // cpio, newc with checksums
    Magic{0, "\xc7\x71"sv},                      // cpio, binary little-endian
    Magic{0, "\x71\xc7"sv},                      // cpio, binary big-endian
    Magic{0, "xar!"sv},                          // xar
    Magic{0, "\xed\xab\xee\xdb"sv},              // rpm
    Magic{kTarMagicOffset, "ustar"sv},           // tar, POSIX and GNU
};

struct UnopenedMagic {
  Magic Bytes;
  std::string_view Format;
};

// Containers that hide files from a scan of their bytes and that neither
// libarchive nor our readers open.
constexpr std::array kUnopenedMagics = {
    UnopenedMagic{{0, "\x60\xea"sv}, "ARJ"},
    UnopenedMagic{{0, "ITSF\x03\x00\x00\x00"sv}, "CHM"},
    UnopenedMagic{{0, "SZDD\x88\xf0\x27\x33"sv}, "SZDD"},
    UnopenedMagic{{0, "KWAJ\x88\xf0\x27\xd1"sv}, "KWAJ"},
    UnopenedMagic{{0, "\x78\x9f\x3e\x22"sv}, "TNEF"},
    UnopenedMagic{{0, "(This file must be converted with BinHex"sv}, "BinHex"},
    UnopenedMagic{{8, "\x19\x04\x00\x10"sv}, "SIS"},
};

bool Holds(std::span<const std::uint8_t> bytes, const Magic& magic) {
  if (bytes.size() < magic.Offset + magic.Bytes.size()) return false;
  return std::equal(magic.Bytes.begin(), magic.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(magic.Offset),
                    [](char want, std::uint8_t have) { return static_cast<std::uint8_t>(want) == have; });
}

// "-lh?-" or "-lz?-" at offset 2: an LHA header.
bool HoldsLha(std::span<const std::uint8_t> head) {
  return head.size() >= 7 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') && head[6] == '-';
}

}  // namespace

ContainerSniff ContainerMagicOf(std::span<const std::uint8_t> head, std::span<const std::uint8_t> isoMark) {
  // A local header, or the end record of an empty archive.
  if (Holds(head, {0, "PK\x03\x04"sv}) || Holds(head, {0, "PK\x05\x06"sv})) return {ContainerMagic::Zip, {}};
  for (const Magic& magic : kOtherMagics) {
    if (Holds(head, magic)) return {ContainerMagic::Other, {}};
  }
  if (HoldsLha(head) || Holds(isoMark, {0, "CD001"sv})) return {ContainerMagic::Other, {}};
  for (const UnopenedMagic& unopened : kUnopenedMagics) {
    if (Holds(head, unopened.Bytes)) return {ContainerMagic::Unopened, unopened.Format};
  }
  return {};
}

ContainerSniff ReadContainerMagic(int fd) {
  std::array<std::uint8_t, kHeadSize> head{};
  std::array<std::uint8_t, kIsoMarkSize> isoMark{};
  const std::size_t headCount = ReadAt(fd, 0, std::span(head)).Count;
  const std::size_t isoCount = ReadAt(fd, kIsoMarkOffset, std::span(isoMark)).Count;
  return ContainerMagicOf(std::span(head.data(), headCount), std::span(isoMark.data(), isoCount));
}

}  // namespace kv
