#pragma once
// Which reader a file's first bytes call for, without opening it as an
// archive: a ZIP archive (the ZIP reader of formats/zip), another container
// or compressed file that libarchive reads, or neither. A scan of every file
// asks this of files whose name says nothing, so it reads two small pieces
// and never more.

#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

// `Unopened`: a container that nothing here reads (ARJ, CHM, ...); a scan
// says so rather than let its members pass for scanned.
enum class ContainerMagic : std::uint8_t { None, Zip, Other, Unopened };

struct ContainerSniff {
  ContainerMagic Magic = ContainerMagic::None;
  std::string_view Format;  // the name of an Unopened container's format
};

// The magic in `head` (the file's first bytes, up to 512 are looked at) and
// `isoMark` (the five bytes at offset 32769, where ISO 9660 puts "CD001";
// empty when the file is shorter).
ContainerSniff ContainerMagicOf(std::span<const std::uint8_t> head, std::span<const std::uint8_t> isoMark);

// The same, read from `fd` with positioned reads (its offset stays).
ContainerSniff ReadContainerMagic(int fd);

}  // namespace kv
