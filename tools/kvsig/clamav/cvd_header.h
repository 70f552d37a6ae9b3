#pragma once
// The 512-byte text header of a ClamAV container (.cvd, .cld):
//   ClamAV-VDB:BuildTime:Version:Signatures:Level:MD5:DigitalSignature:Builder[:BuildSeconds]
// padded with spaces. In a .cvd the MD5 is that of every byte after the
// header (the tar.gz). The digital signature is not checked here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::clamav {

inline constexpr std::size_t kCvdHeaderSize = 512;

struct CvdHeader {
  std::string buildTime;
  std::uint64_t version = 0;
  std::uint64_t signatures = 0;
  std::uint64_t level = 0;
  std::string md5;  // as written (lower-cased)
  std::string builder;
};

// The header, or nothing with the reason in `problem`.
std::optional<CvdHeader> ParseCvdHeader(std::string_view header, std::string& problem);

}  // namespace kv::clamav
