// Picks the decoder: zlib is always built, ISA-L only when the build found it.

#include "formats/zip/raw_inflater.h"

namespace kv {

bool InflaterBuilt(InflaterKind kind) {
#if defined(KV_HAVE_ISAL)
  (void)kind;
  return true;
#else
  return kind == InflaterKind::Zlib;
#endif
}

const char* InflaterName(InflaterKind kind) { return kind == InflaterKind::Isal ? "isa-l" : "zlib"; }

std::unique_ptr<RawInflater> MakeRawInflater(InflaterKind kind) {
  if (kind == InflaterKind::Zlib) return MakeZlibInflater();
#if defined(KV_HAVE_ISAL)
  return MakeIsalInflater();
#else
  return nullptr;
#endif
}

}  // namespace kv
