/*
 * Writes a ZIP archive of the given files, each deflated and stored under its bare file name, in
 * the plain 32-bit layout with no data descriptors. Each file's local header and data are written
 * as soon as it is read. A CentralEntry keeps what the central directory, written after all files,
 * must repeat; the end record then points at that directory. The function throws before writing a
 * part that would take the archive past kArchiveLimit.
 */
#include "tools/kvrelease/release_zip.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>

#include <zlib.h>

#include "platform/files/whole_file.h"
#include "formats/zip/zip_budget.h"

namespace kv {

namespace {

constexpr std::uint64_t kArchiveLimit = 0x7FFFFFFF;  // the support file keeps the size as a signed 32-bit number

// Filled while writing a file's local header and reused for its central record. offset is where
// that local header starts.
struct CentralEntry {
  std::string name;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t mode = 0;
  std::uint32_t offset = 0;
};

// Little-endian, low byte first: 0x1234 appends 0x34 and then 0x12.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Writes the low half first, so 0x04034B50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A file to pack: at most what an upgrade unpacks per file.
std::string ReadWhole(const std::filesystem::path& path) {
  FileContents file = ReadWholeFile(path.string(), kZipMemberLimit);
  if (file.Error == std::errc::file_too_large) {
    // kZipMemberLimit >> 20 turns bytes into MiB for the message.
    throw std::runtime_error(path.string() + ": larger than the " + std::to_string(kZipMemberLimit >> 20) +
                             " MiB that an upgrade unpacks per file");
  }
  if (file.Error) throw std::runtime_error(path.string() + ": cannot be read: " + file.Error.message());
  return std::move(file.Bytes);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits give raw deflate with no zlib header or trailer, which is what ZIP method
  // 8 stores. 8 is zlib's default memory level.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("zlib cannot start a deflate stream");
  }
  // deflateBound is a worst case for this input, so a single deflate call with Z_FINISH can
  // finish; the string is then cut to total_out.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // deflateEnd runs before the status check, so the stream is freed on failure too.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("zlib could not deflate a file");
  return out;
}

// The MS-DOS time and date of the file's modification time, in local time.
void DosTime(const std::filesystem::path& path, std::uint16_t& time, std::uint16_t& date) {
  struct stat info {};
  // If stat fails, the current time is used instead.
  std::time_t when = ::stat(path.c_str(), &info) == 0 ? info.st_mtime : std::time(nullptr);
  std::tm local{};
  ::localtime_r(&when, &local);
  // DOS dates start in 1980 (tm_year 80), so earlier times become 1 January 1980 at 00:00.
  if (local.tm_year < 80) local = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  // Hours take the top 5 bits, minutes 6 and seconds halved 5: 14:35:27 gives 14<<11 + 35<<5 + 13
  // = 28672 + 1120 + 13 = 29805.
  time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  // The year counted from 1980 takes the top 7 bits, then the month from 1 to 12 takes 4 bits and
  // the day takes 5.
  date = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

std::uint32_t PermissionBits(const std::filesystem::path& path) {
  struct stat info {};
  // Falls back to 0644 when stat fails. Only the rwx bits are kept, so setuid, setgid and sticky
  // bits are dropped.
  if (::stat(path.c_str(), &info) != 0) return 0644;
  return info.st_mode & 0777;
}

}  // namespace

void WriteReleaseZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files) {
  if (files.empty()) throw std::runtime_error("no files to pack");
  // The end record counts entries in 16-bit fields.
  if (files.size() > 0xFFFF) throw std::runtime_error("too many files for one archive");
  // An existing archive at this path is truncated and rewritten.
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(archive.string() + ": cannot be written");

  std::set<std::string> names;
  std::vector<CentralEntry> entries;
  std::uint64_t offset = 0;
  for (const std::filesystem::path& file : files) {
    // is_regular_file follows symlinks, so a link to a regular file is packed with the target's
    // contents.
    if (!std::filesystem::is_regular_file(file)) throw std::runtime_error(file.string() + ": not a regular file");
    CentralEntry entry;
    entry.name = file.filename().string();
    // Only the bare file name is stored, so two files with the same name in different folders
    // would collide and are refused.
    if (!names.insert(entry.name).second) throw std::runtime_error(entry.name + ": given twice");
    // The name length goes into a 16-bit field.
    if (entry.name.size() > 0xFFFF) throw std::runtime_error(entry.name + ": name too long");
    const std::string data = ReadWhole(file);
    const std::string packed = RawDeflate(data);
    entry.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    entry.size = static_cast<std::uint32_t>(data.size());
    entry.compressedSize = static_cast<std::uint32_t>(packed.size());
    entry.mode = PermissionBits(file);
    // The total of all headers and data written so far. The limit checks keep it under
    // kArchiveLimit, so the cast fits.
    entry.offset = static_cast<std::uint32_t>(offset);
    DosTime(file, entry.time, entry.date);

    std::string header;
    Put32(header, 0x04034B50);
    Put16(header, 20);  // version needed: deflate
    Put16(header, 0);   // flags
    Put16(header, 8);   // deflated
    Put16(header, entry.time);
    Put16(header, entry.date);
    Put32(header, entry.crc);
    Put32(header, entry.compressedSize);
    Put32(header, entry.size);
    Put16(header, static_cast<std::uint32_t>(entry.name.size()));
    Put16(header, 0);  // no extra field
    header += entry.name;
    // The offset is advanced and checked before writing, so a file that would pass the limit is
    // never written.
    offset += header.size() + packed.size();
    if (offset > kArchiveLimit) throw std::runtime_error("the archive would be larger than 2 GiB");
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    entries.push_back(std::move(entry));
  }

  std::string directory;
  for (const CentralEntry& entry : entries) {
    Put32(directory, 0x02014B50);
    // A high byte of 3 marks the Unix host, so readers take the external attributes as a Unix
    // mode.
    Put16(directory, 3 << 8 | 20);  // made by Unix, version 2.0
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 8);
    Put16(directory, entry.time);
    Put16(directory, entry.date);
    Put32(directory, entry.crc);
    Put32(directory, entry.compressedSize);
    Put32(directory, entry.size);
    Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    // 0100000 is the regular-file type bit, and the mode sits in the high 16 bits: 0644 stores
    // 0100644 << 16.
    Put32(directory, (0100000 | entry.mode) << 16);  // a regular file with its permission bits
    Put32(directory, entry.offset);
    directory += entry.name;
  }
  std::string end;
  // Disk numbers 0, entries on this disk and in total, the directory's size, and its start (the
  // offset after the last file), then an empty comment.
  Put32(end, 0x06054B50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<std::uint32_t>(entries.size()));
  Put16(end, static_cast<std::uint32_t>(entries.size()));
  Put32(end, static_cast<std::uint32_t>(directory.size()));
  Put32(end, static_cast<std::uint32_t>(offset));
  Put16(end, 0);
  // The whole file is checked before the directory and end record are written.
  if (offset + directory.size() + end.size() > kArchiveLimit) {
    throw std::runtime_error("the archive would be larger than 2 GiB");
  }
  out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
  out.write(end.data(), static_cast<std::streamsize>(end.size()));
  // The stream's error state persists, so flush also reports any earlier failed write.
  if (!out.flush()) throw std::runtime_error(archive.string() + ": cannot be written");
}

}  // namespace kv
