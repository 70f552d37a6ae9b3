// Helpers shared by the kvsig tests: compiling a text, the scratch folder, and
// reading the compiled files back the way the scanner's loader does (written
// out here on their own, so the tests do not grade the compiler by itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files/scratch_folder.h"
#include "tools/kvsig/signature_compiler.h"

namespace kv::sig::testing {

using Bytes = std::vector<std::uint8_t>;

inline DatabaseFiles Compile(const std::string& text) { return CompileSignatures({{"t.kvsig", text}}); }

inline Bytes HexBytes(const std::string& text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits += c;
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::string Hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

inline unsigned Word(const Bytes& bytes, std::size_t at) { return bytes.at(at) | (bytes.at(at + 1) << 8); }

// The loader: image-size bytes, header zeroed, bytes 28..size-3 restored from the back.
inline Bytes LoadedImage(const Bytes& matrix) {
  const std::size_t size = Word(matrix, 4);
  Bytes image(matrix.begin(), matrix.begin() + static_cast<std::ptrdiff_t>(size));
  for (std::size_t i = 0; i < 8; ++i) image[i] = 0;
  if (size >= 31) {
    for (std::size_t i = size - 3; i >= 28; --i) image[i] = static_cast<std::uint8_t>(image[i] - image[i + 1]);
  }
  return image;
}

struct IndexRecordView {
  unsigned offset;
  unsigned classMask;
};

inline std::vector<IndexRecordView> IndexList(const Bytes& sequence, std::size_t entry) {
  std::vector<IndexRecordView> records;
  const unsigned start = Word(sequence, entry * 4);
  const unsigned count = Word(sequence, entry * 4 + 2);
  for (unsigned i = 0; i < count; ++i) {
    records.push_back({Word(sequence, start + 3 * i), sequence.at(start + 3 * i + 2)});
  }
  return records;
}

// The scanner's name decoding, step by step.
inline std::string DecodeVirusName(const Bytes& image, std::size_t nameRecord) {
  const std::size_t n = image.at(nameRecord + 1);
  std::string name;
  for (std::size_t i = 0; i < n; ++i) name += static_cast<char>(image.at(nameRecord + 2 + i) - n);
  for (std::size_t i = n; i >= 2; --i) name[i - 2] = static_cast<char>(name[i - 2] ^ name[i - 1]);
  if (!name.empty() && (name[0] == ';' || name[0] == '}')) name.erase(0, 1);
  return name;
}

using kv::test::ReadFile;
using kv::test::ReadFileBytes;
using kv::test::ScratchFolder;
using kv::test::WriteFile;

}  // namespace kv::sig::testing
