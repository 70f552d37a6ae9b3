// Loading and releasing the signature database.
//
// "Matrix.DLL" starts with an 8-byte header (4 bytes not read, 2 bytes image
// size, 2 bytes index size); the image, header included, is loaded at the same
// offsets into a zero-filled block whose first 8 bytes stay zero. Bytes 28 to
// image size - 3 are stored as the sum of their plain value and the plain
// value of the next byte, so they are restored from the back. "Virus.seq"
// holds 257 entries (offset, record count) and 3-byte records (signature
// offset, class mask), decoded by SignatureIndex. "tbl02.dir" and "tbl02" are
// read whole.

#include "engine/signature_database.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/database_generation.h"
#include "engine/little_endian.h"

namespace kv {

namespace {

constexpr std::uint32_t kMatrixHeaderSize = 8;
constexpr std::uint32_t kFirstTransformedByte = 28;
constexpr std::size_t kMacroBlockSlack = 16;
constexpr auto kGenerationRetryPause = std::chrono::milliseconds(200);

// Reads exactly `size` bytes at the current position; false on a short read.
bool ReadExactly(FileHandle& file, std::uint8_t* buffer, std::size_t size) {
  const auto got = file.Read(buffer, size);
  return got && *got == size;
}

// Restores the bytes stored as sums, from the back: each needs its successor
// restored first, and the last two bytes were stored plain.
void RestoreTransformedBytes(std::vector<std::uint8_t>& image) {
  const std::size_t size = image.size();
  if (size < kFirstTransformedByte + 3) return;
  for (std::size_t i = size - 3; i >= kFirstTransformedByte; --i) {
    image[i] = static_cast<std::uint8_t>(image[i] - image[i + 1]);
  }
}

bool ObtainZeroedBlock(std::vector<std::uint8_t>& block, std::uint64_t size) {
  try {
    block.assign(static_cast<std::size_t>(size), 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// A whole macro file in a block of its size + 16 zero bytes; a short read
// keeps whatever came. False when the file cannot be opened or the block had.
bool ReadMacroFile(const std::string& path, std::vector<std::uint8_t>& block) {
  FileHandle file = FileHandle::OpenForReading(path);
  if (!file.IsOpen()) return false;
  const auto size = file.Size();
  if (!size || !ObtainZeroedBlock(block, *size + kMacroBlockSlack)) return false;
  (void)file.Read(block.data(), static_cast<std::size_t>(*size));
  return true;
}

}  // namespace

LoadResult SignatureDatabase::LoadSignatures(const std::string& folder) {
  FreeSignatures();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The renames of an upgrade take a moment; one pause covers them.
    if (attempt > 0) std::this_thread::sleep_for(kGenerationRetryPause);
    auto blocks = std::make_shared<LoadedBlocks>();
    LoadResult result = LoadResult::Ok;
    if (!LoadOneGeneration(folder, *blocks, result)) continue;
    if (result == LoadResult::Ok) blocks_ = std::move(blocks);
    return result;
  }
  return LoadResult::Changing;
}

bool SignatureDatabase::LoadOneGeneration(const std::string& folder, LoadedBlocks& blocks, LoadResult& result) {
  const std::optional<std::uint64_t> before = ReadDatabaseGeneration(folder);
  if (!before || *before % 2 != 0) return false;
  result = LoadProgramSignatures(folder, blocks);
  if (result == LoadResult::Ok) result = LoadMacroTree(folder, blocks);
  blocks.generation = *before;
  return ReadDatabaseGeneration(folder) == before;
}

void SignatureDatabase::ShareSignatures(const SignatureDatabase& loaded) { blocks_ = loaded.blocks_; }

const SignatureDatabase::LoadedBlocks& SignatureDatabase::Loaded() const {
  static const LoadedBlocks kNothingLoaded;
  return blocks_ ? *blocks_ : kNothingLoaded;
}

LoadResult SignatureDatabase::LoadProgramSignatures(const std::string& folder, LoadedBlocks& blocks) {
  FileHandle matrix = FileHandle::OpenForReading(folder + "Matrix.DLL");
  FileHandle sequence = FileHandle::OpenForReading(folder + "Virus.seq");
  if (!matrix.IsOpen() || !sequence.IsOpen()) return LoadResult::CannotOpen;

  std::uint8_t header[kMatrixHeaderSize];
  if (!ReadExactly(matrix, header, sizeof header)) return LoadResult::Truncated;
  const std::uint16_t imageSize = ReadLe16(header + 4);
  const std::uint16_t indexSize = ReadLe16(header + 6);
  // An image without room for its own header, or an index without its 257
  // entries, cannot be read safely: treat it like a file shorter than it says.
  if (imageSize < kMatrixHeaderSize || indexSize < kMinimumIndexSize) return LoadResult::Truncated;

  std::vector<std::uint8_t> image;
  if (!ObtainZeroedBlock(image, imageSize)) return LoadResult::NoMemoryOrMacroFiles;
  if (!ReadExactly(matrix, image.data() + kMatrixHeaderSize, imageSize - kMatrixHeaderSize)) {
    return LoadResult::Truncated;
  }
  RestoreTransformedBytes(image);

  std::vector<std::uint8_t> index;
  if (!ObtainZeroedBlock(index, indexSize)) return LoadResult::NoMemoryOrMacroFiles;
  if (!ReadExactly(sequence, index.data(), indexSize)) return LoadResult::Truncated;

  blocks.signatureArea = std::move(image);
  blocks.signatureIndex.Decode(index, blocks.signatureArea);
  return LoadResult::Ok;
}

LoadResult SignatureDatabase::LoadMacroTree(const std::string& folder, LoadedBlocks& blocks) {
  if (!ReadMacroFile(folder + "tbl02.dir", blocks.macroTreeDirectory) ||
      !ReadMacroFile(folder + "tbl02", blocks.macroTree)) {
    return LoadResult::NoMemoryOrMacroFiles;
  }
  // The tree matcher asks for a start at every byte of every window; decoded
  // once here, the answer is one array lookup. A short directory has no start
  // for the bytes it does not reach.
  blocks.treeStarts.fill(kNoMacroTree);
  for (std::size_t byte = 0; byte < blocks.treeStarts.size(); ++byte) {
    const std::size_t at = byte * 2;
    if (at + 2 <= blocks.macroTreeDirectory.size()) {
      blocks.treeStarts[byte] = ReadLe16(&blocks.macroTreeDirectory[at]);
    }
  }
  return LoadResult::Ok;
}

void SignatureDatabase::FreeSignatures() {
  // The memory goes with the last database that shares it.
  blocks_.reset();
}

}  // namespace kv
