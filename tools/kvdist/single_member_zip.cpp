/*
 * Builds a one-member ZIP in memory and writes it in one go. The source is read whole and deflated
 * by RawDeflate. Its CRC, sizes, name and Unix mode go into both the local header and the central
 * directory header, which Put16 and Put32 lay out little-endian. The end record then points back
 * at the directory.
 */
#include "tools/kvdist/single_member_zip.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/files/whole_file.h"
#include "formats/zip/zip_budget.h"

namespace kv {

namespace {

constexpr std::uint16_t kVersionNeeded = 20;                   // 2.0: DEFLATE
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;        // Unix, 2.0
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint32_t kDosTime = (1 << 21) | (1 << 16);      // 1980-01-01 00:00

// Low byte first: 0x1234 becomes the bytes 0x34, 0x12; only the low 16 bits of value are kept.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  // The low half goes first, which keeps the whole 32-bit value little-endian.
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::error_code RawDeflate(const std::string& data, std::string& out) {
  z_stream stream{};
  // Negative window bits make zlib emit raw DEFLATE with no zlib header or trailer, which is the
  // form a ZIP member holds.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::make_error_code(std::errc::not_enough_memory);
  // deflateBound gives room for the whole compressed output, so a single Z_FINISH call can end the
  // stream. Any result other than Z_STREAM_END is reported as an I/O error.
  out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END ? std::error_code{} : std::make_error_code(std::errc::io_error);
}

}  // namespace

std::error_code WriteSingleMemberZip(const std::string& zipPath, const std::string& memberName,
                                     const std::string& sourceFile) {
  // No larger than the installer unpacks per member.
  const FileContents source = ReadWholeFile(sourceFile, kZipMemberLimit);
  if (source.Error) return source.Error;
  struct stat st {};
  // The file is stat-ed only for its permission bits, which go into the directory entry.
  if (::stat(sourceFile.c_str(), &st) != 0) return {errno, std::generic_category()};
  // These sizes and the name length are stored in 32-bit and 16-bit fields.
  if (source.Bytes.size() >= std::numeric_limits<std::uint32_t>::max() || memberName.size() > 0xFFFF)
    return std::make_error_code(std::errc::file_too_large);

  std::string data;
  if (std::error_code error = RawDeflate(source.Bytes, data)) return error;
  const auto crc = static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(source.Bytes.data()),
            static_cast<uInt>(source.Bytes.size())));
  const auto size = static_cast<std::uint32_t>(source.Bytes.size());
  const auto compressed = static_cast<std::uint32_t>(data.size());
  // The regular-file type plus the permission bits, laid out as a Unix st_mode.
  const std::uint32_t mode = S_IFREG | (st.st_mode & 0777);

  std::string zip;
  Put32(zip, 0x04034B50);
  Put16(zip, kVersionNeeded);
  Put16(zip, 0);
  Put16(zip, kMethodDeflate);
  Put32(zip, kDosTime);
  Put32(zip, crc);
  Put32(zip, compressed);
  Put32(zip, size);
  Put16(zip, static_cast<std::uint32_t>(memberName.size()));
  Put16(zip, 0);
  zip += memberName;
  zip += data;

  // The single member starts at offset 0, so the directory begins right after its header, name and
  // data.
  const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
  std::string directory;
  Put32(directory, 0x02014B50);
  Put16(directory, kVersionMadeBy);
  Put16(directory, kVersionNeeded);
  Put16(directory, 0);
  Put16(directory, kMethodDeflate);
  Put32(directory, kDosTime);
  Put32(directory, crc);
  Put32(directory, compressed);
  Put32(directory, size);
  Put16(directory, static_cast<std::uint32_t>(memberName.size()));
  Put16(directory, 0);  // extra field
  Put16(directory, 0);  // comment
  Put16(directory, 0);  // disk
  Put16(directory, 0);  // internal attributes
  // The Unix mode is kept in the upper 16 bits of the external attributes.
  Put32(directory, mode << 16);
  Put32(directory, 0);  // local header offset
  directory += memberName;
  zip += directory;

  Put32(zip, 0x06054B50);
  // Disk numbers 0, then one entry on this disk and one in all, the directory's size and offset,
  // and an empty comment.
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 1);
  Put16(zip, 1);
  Put32(zip, static_cast<std::uint32_t>(directory.size()));
  Put32(zip, directoryOffset);
  Put16(zip, 0);

  return ReplaceWholeFile(zipPath, zip).Error;
}

}  // namespace kv
