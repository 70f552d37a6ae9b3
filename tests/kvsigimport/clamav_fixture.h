#pragma once
// ClamAV containers built in the test, in the documented layout: a 512-byte
// header "ClamAV-VDB:time:version:signatures:level:MD5:dsig:builder:seconds"
// padded with spaces, then a tar (.cld) or tar.gz (.cvd) written by
// libarchive whose .info member lists every other member's size and SHA-256
// between a copy of the header line and a "DSIG:" line.

#include <archive.h>
#include <archive_entry.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imported/digest/multi_digest.h"
#include "tools/kvsig/clamav/hex_digest.h"

namespace kv::clamav::testing {

struct Member {
  std::string name;
  std::string bytes;
};

inline std::string DigestHex(DigestType type, std::string_view bytes) {
  const auto digest = DigestOf(type, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return LowerHex(std::span(digest).first(DigestLength(type)));
}

inline std::string Tar(const std::vector<Member>& members, bool gzip) {
  std::string out;
  struct archive* archive = archive_write_new();
  archive_write_set_format_ustar(archive);
  if (gzip) archive_write_add_filter_gzip(archive);
  auto write = [](struct archive*, void* data, const void* buffer, size_t length) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
  };
  if (archive_write_open(archive, &out, nullptr, write, nullptr) != ARCHIVE_OK) throw std::runtime_error("tar");
  for (const Member& member : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(member.bytes.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(archive, entry);
    archive_write_data(archive, member.bytes.data(), member.bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(archive);
  archive_write_free(archive);
  return out;
}

inline std::string HeaderLine(unsigned version, std::string_view md5) {
  return "ClamAV-VDB:18 Dec 2026 01-00 +0000:" + std::to_string(version) + ":3:90:" + std::string(md5) +
         ":NotCheckedSignature:tester:1797555600";
}

inline std::string InfoFor(const std::vector<Member>& members, unsigned version) {
  std::string info = HeaderLine(version, "X") + "\n";
  for (const Member& member : members) {
    info += member.name + ":" + std::to_string(member.bytes.size()) + ":" +
            DigestHex(DigestType::Sha256, member.bytes) + "\n";
  }
  return info + "DSIG:NotChecked\n";
}

struct ContainerShape {
  std::vector<Member> members;
  bool compressed = true;  // .cvd; false: .cld
  unsigned version = 62;
  std::optional<std::string> info = std::nullopt;  // the .info text; default: InfoFor(members)
  bool withInfo = true;
  std::optional<std::string> md5 = std::nullopt;  // the header's MD5; default: the right one (.cvd) or "X" (.cld)
};

inline std::string Container(const ContainerShape& shape) {
  std::vector<Member> members;
  if (shape.withInfo) members.push_back({"daily.info", shape.info.value_or(InfoFor(shape.members, shape.version))});
  members.insert(members.end(), shape.members.begin(), shape.members.end());
  const std::string body = Tar(members, shape.compressed);
  const std::string md5 =
      shape.md5.value_or(shape.compressed ? DigestHex(DigestType::Md5, body) : std::string("X"));
  std::string header = HeaderLine(shape.version, md5);
  header.resize(512, ' ');
  return header + body;
}

}  // namespace kv::clamav::testing
