#include "update/ftp/ftp_data_address.h"

#include <array>

namespace kv {

std::string FtpPortArgument(in_addr address, std::uint16_t port) {
  // s_addr is in network order: its bytes in memory are h1 .. h4.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  std::string text;
  for (int i = 0; i < 4; ++i) text += std::to_string(bytes[i]) + ",";
  text += std::to_string(port / 256) + "," + std::to_string(port % 256);
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads six numbers separated by commas starting at `pos`.
std::optional<std::array<int, 6>> SixNumbers(std::string_view text, std::size_t pos) {
  std::array<int, 6> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') return std::nullopt;
      ++pos;
    }
    std::size_t digits = 0;
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && digits < 4) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    numbers[i] = value;
  }
  return numbers;
}

}  // namespace

std::optional<std::uint16_t> FtpPassivePort(std::string_view reply) {
  // Skip the reply code, so that "227" itself is not read as h1.
  std::size_t pos = 0;
  while (pos < reply.size() && IsDigit(reply[pos])) ++pos;
  for (; pos < reply.size(); ++pos) {
    if (!IsDigit(reply[pos]) || (pos > 0 && IsDigit(reply[pos - 1]))) continue;
    if (const auto numbers = SixNumbers(reply, pos)) {
      const int port = (*numbers)[4] * 256 + (*numbers)[5];
      if (port == 0) return std::nullopt;
      return static_cast<std::uint16_t>(port);
    }
  }
  return std::nullopt;
}

}  // namespace kv
