#pragma once
// The raw DEFLATE decoder behind the ZIP reader (no zlib or gzip wrapper,
// 32768-byte history). One interface, one small file per library behind it:
// zlib always, Intel's ISA-L (igzip) when the build found it. The build option
// KV_INFLATE chooses which one the reader uses; the differential fuzzer and the
// decoder benchmark compare them. libdeflate is no streaming decoder: the
// reader uses it for whole members (whole_member.h) and zlib for the rest.
//
// Use: SetInput with the first compressed bytes, then Decode into the caller's
// output until it reports End or a failure; when InputLeft() is 0 and the
// stream has not ended, SetInput with the next bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

enum class InflateStatus {
  Ok,        // went on; more input or more output room is needed
  End,       // the final block is decoded and all its bytes are written
  BadData,   // the stream is not valid DEFLATE
  NoMemory,  // the decoder could not get memory
};

class RawInflater {
 public:
  virtual ~RawInflater() = default;

  // The next compressed bytes; they must stay valid until InputLeft() is 0.
  virtual void SetInput(const std::uint8_t* data, std::size_t count) = 0;
  virtual std::size_t InputLeft() const = 0;

  // Decodes into [out, out + room) and sets `written` to the bytes put there.
  // `room` is at least 1 and at most 4 GiB - 1.
  virtual InflateStatus Decode(std::uint8_t* out, std::size_t room, std::size_t& written) = 0;
};

enum class InflaterKind {
  Zlib,
  Isal,
  Libdeflate,  // whole members by libdeflate where they fit, zlib streaming otherwise
};

#if defined(KV_INFLATE_ISAL)
inline constexpr InflaterKind kReaderInflater = InflaterKind::Isal;
#elif defined(KV_INFLATE_LIBDEFLATE)
inline constexpr InflaterKind kReaderInflater = InflaterKind::Libdeflate;
#else
inline constexpr InflaterKind kReaderInflater = InflaterKind::Zlib;
#endif

// Whether this build holds the decoder.
bool InflaterBuilt(InflaterKind kind);
const char* InflaterName(InflaterKind kind);

// A new streaming decoder at the start of a stream (zlib's for Libdeflate);
// nullptr when it could not be made (no memory, or not built).
std::unique_ptr<RawInflater> MakeRawInflater(InflaterKind kind = kReaderInflater);

// The decoders themselves (raw_inflater_zlib.cpp, raw_inflater_isal.cpp).
std::unique_ptr<RawInflater> MakeZlibInflater();
std::unique_ptr<RawInflater> MakeIsalInflater();

}  // namespace kv
