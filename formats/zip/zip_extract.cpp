// Decoding of one member: stored members are copied window by window, every
// other method goes through the raw DEFLATE decoder (raw_inflater.h: no zlib
// or gzip wrapper, 32768-byte history). The compressed bytes are read in blocks of at most the
// entry's InputBlockSize and never past the member's compressed size or the
// end of the file; the decoded bytes collect in one window of the entry's
// WindowSize that is handed to the hook whenever it is full, and once more at
// the end of a deflated member. Records and windows may split anywhere across
// the blocks. A build with libdeflate decodes members that fit its cap whole
// first (whole_member.h) and hands them out in the same windows.

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "platform/files/file_reads.h"
#include "formats/zip/raw_inflater.h"
#include "formats/zip/zip_reader.h"

namespace kv {
namespace {

// The input buffer keeps 16 bytes of slack after the largest block.
constexpr std::size_t kInputSlack = 16;

// The progress bar counts in 32 bits; a larger member shows as full early.
std::uint32_t ProgressSize(std::uint64_t size) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

// The member's compressed bytes, read block by block, each block taken from
// the shared budget first.
class CompressedInput {
 public:
  CompressedInput(const ZipEntry& entry, std::uint64_t compressedSize, std::size_t blockSize)
      : fd_(entry.Archive.Get()), block_(blockSize), pos_(entry.DataPos), budget_(entry.Budget) {
    const std::uint64_t inFile = entry.ArchiveSize > pos_ ? entry.ArchiveSize - pos_ : 0;
    remaining_ = std::min(compressedSize, inFile);
  }

  // Reads the next block, of at most `room` bytes, into `buffer` and returns
  // its length; 0 once the member's bytes are used up. A short read (the file
  // changed under us, or an I/O error) ends the input, and so does a budget
  // that allows less than the block (Limited then says so).
  std::size_t Refill(std::uint8_t* buffer, std::size_t room) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, std::min(room, block_)));
    if (budget_ != nullptr && want > 0) {
      const auto granted = static_cast<std::size_t>(budget_->TakeRead(want));
      if (granted < want) {
        limited_ = true;
        remaining_ = granted;
        want = granted;
      }
    }
    const std::size_t got = ReadAt(fd_, pos_, {buffer, want}).Count;
    pos_ += got;
    remaining_ = got == want && !limited_ ? remaining_ - got : 0;
    return got;
  }

  bool Exhausted() const { return remaining_ == 0; }
  bool Limited() const { return limited_; }

 private:
  int fd_;
  std::size_t block_;
  std::uint64_t pos_;
  ZipOutputBudget* budget_;
  std::uint64_t remaining_ = 0;
  bool limited_ = false;
};

// Hands decoded windows to the hook, applying the member limit and the shared
// budget, and calls the progress and pump callbacks once per window.
class WindowDelivery {
 public:
  WindowDelivery(ZipEntry& entry, ZipWindowHook& hook, const std::uint8_t* window)
      : entry_(entry), hook_(hook), window_(window) {}

  // Returns ZipExtractResult::Ok to go on (or, after the last window, for success),
  // otherwise the status that ends the member.
  ZipExtractResult Deliver(std::size_t count, bool last) {
    std::uint64_t allowed = count;
    const std::uint64_t memberRoom =
        entry_.MemberLimit > entry_.BytesOut ? entry_.MemberLimit - entry_.BytesOut : 0;
    if (allowed > memberRoom) allowed = memberRoom;
    if (entry_.Budget != nullptr) allowed = entry_.Budget->Take(allowed);
    const bool cut = allowed < count;
    if (cut && allowed == 0) return ZipExtractResult::Limit;

    ZipWindow window;
    window.Data = window_;
    window.Count = static_cast<std::size_t>(allowed);
    window.Offset = entry_.BytesOut;
    window.First = first_;
    window.Last = last && !cut;
    window.UncompressedSize = entry_.Sizes.UncompressedSize;
    first_ = false;
    entry_.BytesOut += allowed;

    const bool goOn = hook_.FlushWindow(window);
    if (entry_.Progress) entry_.Progress(entry_.BytesOut, ProgressSize(entry_.Sizes.UncompressedSize));
    if (entry_.Pump) entry_.Pump();
    if (cut) return ZipExtractResult::Limit;
    return goOn ? ZipExtractResult::Ok : ZipExtractResult::Stopped;
  }

 private:
  ZipEntry& entry_;
  ZipWindowHook& hook_;
  const std::uint8_t* window_;
  bool first_ = true;
};

// A stored member: the bytes read are the decoded bytes, collected into full
// windows. A member cut short by the end of the file delivers what is there;
// one cut short by the budget delivers what was read and reports the limit.
ZipExtractResult CopyStored(CompressedInput& input, WindowDelivery& delivery, std::uint8_t* window,
                            std::size_t windowSize) {
  std::size_t filled = 0;
  bool any = false;
  for (;;) {
    const std::size_t count = input.Refill(window + filled, windowSize - filled);
    filled += count;
    any = any || count > 0;
    if (!any) return input.Limited() ? ZipExtractResult::Limit : ZipExtractResult::NoInput;
    const bool ended = input.Exhausted();
    if (filled < windowSize && !ended) continue;
    if (filled > 0 || !input.Limited()) {
      const ZipExtractResult status = delivery.Deliver(filled, ended && !input.Limited());
      if (status != ZipExtractResult::Ok) return status;
    }
    if (ended) return input.Limited() ? ZipExtractResult::Limit : ZipExtractResult::Ok;
    filled = 0;
  }
}

// A deflated member, decoded until its final block. Running out of compressed
// bytes first is a failure, so a stream that never ends stops with its input.
ZipExtractResult Inflate(InflaterKind kind, CompressedInput& input, WindowDelivery& delivery,
                         std::uint8_t* inputBuffer, std::size_t inputRoom, std::uint8_t* window,
                         std::size_t windowSize) {
  const std::size_t first = input.Refill(inputBuffer, inputRoom);
  if (first == 0) return input.Limited() ? ZipExtractResult::Limit : ZipExtractResult::NoInput;
  const std::unique_ptr<RawInflater> inflater = MakeRawInflater(kind);
  if (!inflater) return ZipExtractResult::NoMemory;
  inflater->SetInput(inputBuffer, first);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t inBefore = inflater->InputLeft();
    std::size_t written = 0;
    const InflateStatus rc = inflater->Decode(window + filled, windowSize - filled, written);
    if (rc == InflateStatus::NoMemory) return ZipExtractResult::NoMemory;
    if (rc == InflateStatus::BadData) return ZipExtractResult::BadData;
    filled += written;
    // A full window goes out at once; the end of the stream then sends what
    // is left, which is nothing when the output filled the last window.
    if (filled == windowSize) {
      const ZipExtractResult status = delivery.Deliver(filled, false);
      if (status != ZipExtractResult::Ok) return status;
      filled = 0;
      if (rc != InflateStatus::End) continue;
    }
    if (rc == InflateStatus::End) return delivery.Deliver(filled, true);
    if (inflater->InputLeft() == 0) {
      const std::size_t count = input.Refill(inputBuffer, inputRoom);
      if (count == 0) return input.Limited() ? ZipExtractResult::Limit : ZipExtractResult::Truncated;
      inflater->SetInput(inputBuffer, count);
    } else if (inflater->InputLeft() == inBefore && written == 0) {
      // Input left, room left, nothing done: the decoder cannot go on.
      return ZipExtractResult::BadData;
    }
  }
}

#if defined(KV_HAVE_LIBDEFLATE)
// A deflated member decoded whole by libdeflate, then handed out exactly as
// Inflate would: full windows, then what is left (maybe nothing) as the last.
// Nothing when the member is not taken: over the cap, more than the member
// limit or the budget would let streaming decode or read, a short read, or
// anything libdeflate refuses or decodes to another size than declared. Up to
// then nothing is charged and nothing is handed out, so streaming starts
// from the member's start as if this had not been tried.
std::optional<ZipExtractResult> InflateWhole(ZipEntry& entry, WindowDelivery& delivery, std::size_t inputRoom,
                                             std::uint8_t* window, std::size_t windowSize) {
  const std::uint64_t inFile = entry.ArchiveSize > entry.DataPos ? entry.ArchiveSize - entry.DataPos : 0;
  const std::uint64_t compressed = std::min(entry.Sizes.CompressedSize, inFile);
  const std::uint64_t decoded = entry.Sizes.UncompressedSize;
  if (compressed > entry.WholeMemberCap || decoded > entry.WholeMemberCap || decoded > entry.MemberLimit) {
    return std::nullopt;
  }
  if (entry.Budget != nullptr && (decoded > entry.Budget->Remaining() || compressed > entry.Budget->ReadRemaining())) {
    return std::nullopt;
  }
  if (!entry.WholeMember) entry.WholeMember = WholeMemberDecoder::Make();
  if (!entry.WholeMember) return std::nullopt;
  WholeMemberDecoder& decoder = *entry.WholeMember;
  const std::span<std::uint8_t> input = decoder.Input(static_cast<std::size_t>(compressed));
  if (input.size() != compressed || !ReadExactlyAt(entry.Archive.Get(), entry.DataPos, input)) return std::nullopt;
  if (!decoder.Decode(input.size(), static_cast<std::size_t>(decoded))) return std::nullopt;

  // Streaming reads block by block up to the one where the stream ends.
  if (entry.Budget != nullptr) {
    const std::uint64_t blocks = (decoder.InputUsed() + inputRoom - 1) / inputRoom;
    static_cast<void>(entry.Budget->TakeRead(std::min<std::uint64_t>(blocks * inputRoom, compressed)));
  }
  std::span<const std::uint8_t> left = decoder.Decoded();
  while (left.size() >= windowSize) {
    std::copy_n(left.data(), windowSize, window);
    const ZipExtractResult status = delivery.Deliver(windowSize, false);
    if (status != ZipExtractResult::Ok) return status;
    left = left.subspan(windowSize);
  }
  std::copy_n(left.data(), left.size(), window);
  return delivery.Deliver(left.size(), true);
}
#endif

// At least one byte, and no more than the decoders count in 32 bits.
std::size_t UsableSize(std::size_t size) {
  return std::clamp<std::size_t>(size, 1, std::numeric_limits<std::uint32_t>::max() - kInputSlack);
}

ZipExtractResult Decode(ZipEntry& entry, ZipWindowHook& hook) {
  entry.BytesOut = 0;
  // Sizes of 2 GiB and more (and the ZIP64 numbers behind the 32-bit marker)
  // are read like any other; the member limit and the budget bound the work.
  // A member with nothing to read costs no buffers: an archive of many empty
  // entries must cost little per entry.
  const std::uint64_t compressedSize = entry.Sizes.CompressedSize;
  if (entry.Status != ZipStatus::Ok || !entry.Archive.IsOpen() || compressedSize == 0 ||
      entry.DataPos >= entry.ArchiveSize) {
    return ZipExtractResult::NoInput;
  }
  const std::size_t inputRoom = UsableSize(entry.InputBlockSize);
  const std::size_t windowSize = UsableSize(entry.WindowSize);
  const std::unique_ptr<std::uint8_t[]> inputBuffer(new (std::nothrow) std::uint8_t[inputRoom + kInputSlack]);
  // Zeroed, so bytes past a short first window are defined.
  const std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[windowSize]());
  if (!inputBuffer || !window) return ZipExtractResult::NoBuffer;
  CompressedInput input(entry, compressedSize, inputRoom);
  WindowDelivery delivery(entry, hook, window.get());
  if (entry.Local.Method == 0) return CopyStored(input, delivery, window.get(), windowSize);
#if defined(KV_HAVE_LIBDEFLATE)
  if (entry.Inflater == InflaterKind::Libdeflate) {
    if (const auto whole = InflateWhole(entry, delivery, inputRoom, window.get(), windowSize)) return *whole;
  }
#endif
  return Inflate(entry.Inflater, input, delivery, inputBuffer.get(), inputRoom, window.get(), windowSize);
}

}  // namespace

ZipExtractResult ZipExtract(ZipEntry& entry, ZipWindowHook& hook) {
  ZipExtractResult status = Decode(entry, hook);
  const bool ended = hook.EndMember();
  if (!ended && status == ZipExtractResult::Ok) status = ZipExtractResult::Stopped;
  return status;
}

}  // namespace kv
