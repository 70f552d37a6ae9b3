#pragma once
// Test fixtures for the signature database, written byte by byte: the image of
// Matrix.DLL with its stored transform, the index Virus.seq, the macro tree and
// the name file. Tests place signatures at known offsets and can also write
// deliberately broken files.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/files/scratch_folder.h"

namespace kv::test {

using Bytes = std::vector<std::uint8_t>;

// A NameRecord (byte not read, length, scrambled name) that decodes to `name`.
Bytes NameRecord(const std::string& name);

// Stores a plain image as Matrix.DLL holds it: bytes 28 to size - 3 become the
// sum of themselves and their successor.
Bytes TransformImage(Bytes plain);

class DatabaseBuilder {
 public:
  DatabaseBuilder();

  // Appends bytes to the image; returns the offset of the first.
  std::uint16_t Append(const Bytes& bytes);
  // Appends a signature followed by its NameRecord; returns the signature's offset.
  std::uint16_t AddSignature(const Bytes& body, const std::string& name);
  // Lists the signature under index entry `entry` (a byte, or 256).
  void AddRecord(unsigned entry, std::uint16_t signatureOffset, std::uint8_t classMask = 7);
  // A signature listed at once; returns the offset of its NameRecord.
  std::uint16_t AddListed(unsigned entry, const Bytes& body, const std::string& name,
                          std::uint8_t classMask = 7);

  // The macro tree: `directory` entries by first byte (others 65535), the tree
  // bytes and the name file.
  void SetMacroTree(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& directory,
                    const Bytes& tree);
  void SetNameFile(const Bytes& names) { names_ = names; }

  const Bytes& PlainImage() const { return image_; }
  Bytes MatrixFile() const;
  Bytes SequenceFile() const;

  void Write(const std::filesystem::path& folder) const;

 private:
  Bytes image_;
  std::array<std::vector<std::array<std::uint8_t, 3>>, 257> lists_;
  Bytes directory_;
  Bytes tree_;
  Bytes names_;
};

// Bytes on the heap in a block of exactly their size, so that AddressSanitizer
// reports a read even one byte past them.
class ExactBuffer {
 public:
  explicit ExactBuffer(const Bytes& bytes);
  explicit ExactBuffer(std::size_t size);
  std::uint8_t* Data() { return data_.get(); }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(size_); }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_;
};

}  // namespace kv::test
