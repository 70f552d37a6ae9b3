#pragma once
// Reads a ClamAV container (.cvd: header + tar.gz; .cld: header + tar) as a
// stream, never holding it whole: each regular member is handed to the sink
// in pieces as libarchive decodes it. While the bytes pass, the reader
// computes the header's MD5 (of everything after the header; .cvd only) and
// each member's size and SHA-256, and at the end checks them against the
// header and the .info member. Any mismatch, a damaged or truncated archive,
// or a missing .info throws ImportError naming the file; the sink has then
// seen data that must not be kept (the import writes nothing).
//
// The digital signature in the header and in .info is not checked: the files
// are placed by freshclam, which checked it. A .cld's header MD5 is not a
// checksum of what follows (ClamAV's tools write "X" there after applying an
// incremental update), so a .cld is checked through its .info alone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "tools/kvsig/clamav/cvd_header.h"

namespace kv::clamav {

class MemberSink {
 public:
  virtual ~MemberSink() = default;
  // A member starts: `name` is its last path part.
  virtual void Begin(std::string_view name) = 0;
  virtual void Data(std::span<const std::uint8_t> bytes) = 0;
  virtual void End() = 0;
};

struct ContainerChecks {
  // Members the import takes lines from must be listed in .info.
  std::function<bool(std::string_view name)> mustBeListed;
  const std::atomic<bool>* stop = nullptr;  // set: throw ImportInterrupted
};

// Reads `path` (`compressed`: a .cvd) and gives back its header.
CvdHeader ReadContainer(const std::string& path, bool compressed, MemberSink& sink, const ContainerChecks& checks);

}  // namespace kv::clamav
