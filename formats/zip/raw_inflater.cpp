// Picks the decoder: zlib is always built, ISA-L and libdeflate only when the build found them.

#include "formats/zip/raw_inflater.h"

namespace kv {

bool InflaterBuilt(InflaterKind kind) {
  switch (kind) {
    case InflaterKind::Zlib: return true;
#if defined(KV_HAVE_ISAL)
    case InflaterKind::Isal: return true;
#endif
#if defined(KV_HAVE_LIBDEFLATE)
    case InflaterKind::Libdeflate: return true;
#endif
    default: return false;
  }
}

const char* InflaterName(InflaterKind kind) {
  switch (kind) {
    case InflaterKind::Isal: return "isa-l";
    case InflaterKind::Libdeflate: return "libdeflate";
    default: return "zlib";
  }
}

std::unique_ptr<RawInflater> MakeRawInflater(InflaterKind kind) {
  if (kind == InflaterKind::Zlib || kind == InflaterKind::Libdeflate) return MakeZlibInflater();
#if defined(KV_HAVE_ISAL)
  return MakeIsalInflater();
#else
  return nullptr;
#endif
}

}  // namespace kv
