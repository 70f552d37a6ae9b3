/*
 * Assembles the signature database files in memory for tests. Signature bodies and their scrambled
 * name records are appended to one image behind an 8-byte header, and three-byte index records
 * gather in 257 per-entry lists. MatrixFile stores the image transformed, with its sizes in the
 * header, and SequenceFile lays out the index. Write puts both on disk next to the macro tree, its
 * directory and the name file.
 */
#include "tests/engine/database_builder.h"

#include <cstring>

namespace kv::test {

namespace {

void PutLe16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

Bytes NameRecord(const std::string& name) {
  const auto length = static_cast<std::uint8_t>(name.size());
  Bytes scrambled(name.begin(), name.end());
  // Undo the XOR pass (each character with its plain successor), then the
  // subtraction of the length.
  for (std::size_t i = 0; i + 1 < scrambled.size(); ++i) {
    scrambled[i] = static_cast<std::uint8_t>(name[i] ^ name[i + 1]);
  }
  // Example: "AB" has length 2. 0x41^0x42 = 0x03 and the last byte stays 0x42; adding 2 gives 05
  // 44, so the record is EE 02 05 44. The length byte wraps for names over 255 characters.
  for (auto& c : scrambled) c = static_cast<std::uint8_t>(c + length);
  Bytes record{0xEE, length};
  record.insert(record.end(), scrambled.begin(), scrambled.end());
  return record;
}

Bytes TransformImage(Bytes plain) {
  // Forward order matters: plain[i+1] is still the original byte when it is added at step i. The
  // last changed index is size - 3, so images of 30 bytes or fewer pass unchanged.
  for (std::size_t i = 28; i + 3 <= plain.size(); ++i) {
    plain[i] = static_cast<std::uint8_t>(plain[i] + plain[i + 1]);
  }
  return plain;
}

// The 8 zero bytes are the header that MatrixFile fills in, so the first appended signature sits
// at offset 8.
DatabaseBuilder::DatabaseBuilder() : image_(8, 0) {}

std::uint16_t DatabaseBuilder::Append(const Bytes& bytes) {
  const auto offset = static_cast<std::uint16_t>(image_.size());
  image_.insert(image_.end(), bytes.begin(), bytes.end());
  // The check runs after the insert; the limit keeps every returned offset and the image size
  // within the 16-bit fields they are stored in.
  if (image_.size() > 65535) throw std::length_error("image too large");
  return offset;
}

std::uint16_t DatabaseBuilder::AddSignature(const Bytes& body, const std::string& name) {
  const std::uint16_t offset = Append(body);
  Append(NameRecord(name));
  return offset;
}

void DatabaseBuilder::AddRecord(unsigned entry, std::uint16_t signatureOffset,
                                std::uint8_t classMask) {
  lists_.at(entry).push_back({static_cast<std::uint8_t>(signatureOffset),
                              static_cast<std::uint8_t>(signatureOffset >> 8), classMask});
}

std::uint16_t DatabaseBuilder::AddListed(unsigned entry, const Bytes& body, const std::string& name,
                                         std::uint8_t classMask) {
  const std::uint16_t offset = AddSignature(body, name);
  AddRecord(entry, offset, classMask);
  // This is the offset of the NameRecord, which the tests pass as a hit to name decoding.
  return static_cast<std::uint16_t>(offset + body.size());
}

void DatabaseBuilder::SetMacroTree(
    const std::vector<std::pair<std::uint8_t, std::uint16_t>>& directory, const Bytes& tree) {
  // 512 bytes of 0xFF make all 256 directory slots 65535; a later pair for the same byte
  // overwrites an earlier one.
  directory_.assign(512, 0xFF);
  for (const auto& [byte, offset] : directory) PutLe16(directory_, byte * 2u, offset);
  tree_ = tree;
}

Bytes DatabaseBuilder::MatrixFile() const {
  Bytes file = TransformImage(image_);
  PutLe16(file, 4, static_cast<std::uint16_t>(image_.size()));
  PutLe16(file, 6, static_cast<std::uint16_t>(SequenceFile().size()));
  return file;
}

Bytes DatabaseBuilder::SequenceFile() const {
  Bytes file(257 * 4, 0);
  for (unsigned entry = 0; entry < 257; ++entry) {
    if (lists_[entry].empty()) continue;
    // Each listed entry points at the current end, where its records follow. For example, a single
    // record under 'A' gives offset 1028, count 1 and a 1031-byte file.
    PutLe16(file, entry * 4, static_cast<std::uint16_t>(file.size()));
    PutLe16(file, entry * 4 + 2, static_cast<std::uint16_t>(lists_[entry].size()));
    for (const auto& record : lists_[entry]) file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

void DatabaseBuilder::Write(const std::filesystem::path& folder) const {
  WriteFile(folder / "Matrix.DLL", MatrixFile());
  WriteFile(folder / "Virus.seq", SequenceFile());
  WriteFile(folder / "tbl02.dir", directory_.empty() ? Bytes(512, 0xFF) : directory_);
  WriteFile(folder / "tbl02", tree_);
  WriteFile(folder / "tbl02.nam", names_);
}

ExactBuffer::ExactBuffer(const Bytes& bytes) : ExactBuffer(bytes.size()) {
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
}

ExactBuffer::ExactBuffer(std::size_t size) : data_(new std::uint8_t[size]()), size_(size) {}

}  // namespace kv::test
