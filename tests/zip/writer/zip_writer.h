#pragma once
// A ZIP writer for tests: stored and deflated members, with switches that
// craft hostile archives (sizes and offsets that lie, long extra fields,
// comments, bad signatures). It shares no code with the reader, so a fault in
// one is not mirrored by the other; the output of the plain switches is a
// valid archive that standard tools accept. Truncation is left to the caller:
// cut the vector that Build returns.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);

// Raw DEFLATE data (no zlib or gzip wrapper), as a ZIP member holds it.
Bytes RawDeflate(std::span<const std::uint8_t> data, int level = 6);

// One member. Every optional field, when set, replaces what the writer would
// otherwise put there.
struct ZipMemberSpec {
  std::string Name;
  Bytes Data;                // the decoded content
  std::uint16_t Method = 0;  // 8 deflates Data; any other value stores it as it is

  std::optional<Bytes> RawData;  // the bytes stored as the member's data
  std::optional<std::uint32_t> CentralCompressedSize;
  std::optional<std::uint32_t> CentralUncompressedSize;
  std::optional<std::uint32_t> LocalCompressedSize;
  std::optional<std::uint32_t> LocalUncompressedSize;
  std::optional<std::uint32_t> LocalHeaderOffset;
  std::optional<std::string> CentralName;
  std::optional<std::uint16_t> CentralMethod;  // the method the central header gives
  std::uint16_t Flags = 0;                     // general-purpose flags, in both headers
  Bytes LocalExtra;
  Bytes CentralExtra;
  std::string CentralComment;
  std::uint32_t CentralSignature = 0x02014B50;
};

class ZipWriter {
 public:
  ZipWriter& AddStored(std::string name, Bytes data);
  ZipWriter& AddDeflated(std::string name, Bytes data);
  ZipWriter& Add(ZipMemberSpec member);

  // The member added last, to adjust before Build.
  ZipMemberSpec& Last() { return members_.back(); }

  // Archive-level switches.
  std::string Comment;
  std::optional<std::uint16_t> EntryCount;        // entries on this disk and in total
  std::optional<std::uint32_t> DirectoryOffset;   // where the end record says the directory is
  std::optional<std::uint16_t> CommentLength;     // the end record's comment length field

  Bytes Build() const;

 private:
  std::vector<ZipMemberSpec> members_;
};

// A ZIP64 extended-information extra field (id 1) holding `values` in the
// order the format gives them: uncompressed size, compressed size, local
// header offset (each only when its 32-bit field holds 0xFFFFFFFF).
Bytes Zip64Extra(std::initializer_list<std::uint64_t> values);

// Writes `bytes` to `path`, replacing it; throws std::runtime_error on failure.
// The fuzz seed corpus, built without the tests' shared file helpers, writes
// with this; the tests use tests/support/files.
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace kv::test
