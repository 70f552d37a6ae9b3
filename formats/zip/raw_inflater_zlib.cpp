// zlib's raw inflate behind the decoder interface.

#include <zlib.h>

#include <new>

#include "formats/zip/raw_inflater.h"

namespace kv {
namespace {

class ZlibInflater final : public RawInflater {
 public:
  // Negative window bits select raw DEFLATE with no header and a 32 KiB history. ok_ records
  // whether setup succeeded.
  ZlibInflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~ZlibInflater() override {
    // inflateEnd is called only for a stream whose setup succeeded.
    if (ok_) inflateEnd(&stream_);
  }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  bool Ok() const { return ok_; }

  void SetInput(const std::uint8_t* data, std::size_t count) override {
    stream_.next_in = const_cast<Bytef*>(data);  // zlib never writes through next_in
    stream_.avail_in = static_cast<uInt>(count);
  }
  std::size_t InputLeft() const override { return stream_.avail_in; }

  InflateStatus Decode(std::uint8_t* out, std::size_t room, std::size_t& written) override {
    stream_.next_out = out;
    // The interface keeps room below 4 GiB, so it fits zlib's uInt.
    stream_.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&stream_, Z_NO_FLUSH);
    // Written is set before the result is looked at, so bytes decoded before a failure are still
    // counted.
    written = room - stream_.avail_out;
    switch (rc) {
      case Z_OK:
      // The caller tells input starvation from a full output by InputLeft() and written.
      case Z_BUF_ERROR:  // no progress possible now; the caller decides
        return InflateStatus::Ok;
      case Z_STREAM_END: return InflateStatus::End;
      case Z_MEM_ERROR: return InflateStatus::NoMemory;
      default: return InflateStatus::BadData;
    }
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::unique_ptr<RawInflater> MakeZlibInflater() {
  std::unique_ptr<ZlibInflater> inflater(new (std::nothrow) ZlibInflater);
  // A decoder whose setup failed is dropped, so callers get nullptr rather than one that cannot
  // decode.
  if (!inflater || !inflater->Ok()) return nullptr;
  return inflater;
}

}  // namespace kv
