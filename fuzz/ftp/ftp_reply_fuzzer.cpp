// Feeds arbitrary bytes to the FTP client's readers as a server would send
// them: once as the control connection (replies read and stray lines drained,
// in an order the input chooses, each reply code parsed and judged, a PASV
// port read from every line) and once as a data connection (listing lines as
// the upgrade reads them). Besides the sanitizers' findings it stops on any
// broken promise: a line longer than 1024 bytes, a complete line without its
// CR LF, a caller's copy longer than asked or holding a CR, or a byte lost or
// doubled between the connection and the lines handed on.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/ftp/ftp_piece_source.h"
#include "update/ftp/ftp_byte_stream.h"
#include "update/ftp/ftp_data_address.h"
#include "update/ftp/ftp_line_reader.h"
#include "update/ftp/ftp_reply.h"
#include "update/ftp/ftp_reply_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckCallerCopy(std::string_view line) {
  const std::string copy = kv::LineText(line, 255);
  Require(copy.size() <= 255);
  Require(copy.find('\r') == std::string::npos);
}

void ControlConnection(std::span<const std::uint8_t> bytes, std::uint8_t seed) {
  kv::fuzz::PieceSource source(bytes, seed);
  kv::FtpByteStream stream(source);
  kv::FtpLineReader lines(stream);
  std::string seen;
  const auto onLine = [&] {
    const std::string_view line = lines.Line();
    Require(!line.empty() && line.size() <= kv::FtpLineReader::kLineSize);
    seen += line;
    CheckCallerCopy(line);
    (void)kv::FtpPassivePort(line);
  };
  const auto reply = [&] {
    const int code = kv::ReadFtpReply(lines, onLine);
    Require(code == kv::kFtpNoReplyCode || code >= 0);
    (void)kv::FtpReplySuccess(code);
    (void)kv::FtpReplyPreliminary(code);
  };
  const auto done = [&] { return seen.size() == bytes.size() && lines.AtEnd(); };
  // Drains and replies in the order the bits of the seed say; then replies,
  // each of which reads at least one byte or meets the end, to the end.
  for (std::size_t step = 0; step < 64 && !done(); ++step) {
    if ((seed >> (step % 8)) & 1) {
      kv::DrainFtpLines(lines, onLine);
    } else {
      reply();
    }
  }
  for (std::size_t step = 0; step <= bytes.size() + 1 && !done(); ++step) reply();
  Require(done());
  Require(seen == std::string(bytes.begin(), bytes.end()));
}

void DataConnection(std::span<const std::uint8_t> bytes, std::uint8_t seed) {
  kv::fuzz::PieceSource source(bytes, static_cast<std::uint8_t>(seed ^ 0x5A));
  kv::FtpByteStream stream(source);
  kv::FtpLineReader lines(stream);
  std::string seen;
  for (std::size_t count = 0; count <= bytes.size() + 1; ++count) {
    const kv::FtpLineReader::Result result = lines.ReadLine(true);
    const std::string_view line = lines.Line();
    Require(line.size() <= kv::FtpLineReader::kLineSize);
    seen += line;
    if (result == kv::FtpLineReader::Result::End) break;
    Require(result == kv::FtpLineReader::Result::Line);
    Require(line.size() == kv::FtpLineReader::kLineSize || line.ends_with("\r\n"));
    Require(!lines.AtEnd());
    CheckCallerCopy(line);
  }
  Require(lines.AtEnd());
  Require(seen == std::string(bytes.begin(), bytes.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t seed = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  ControlConnection(bytes, seed);
  DataConnection(bytes, seed);
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n') ++end;
    const std::string_view line(reinterpret_cast<const char*>(bytes.data() + start), end - start);
    (void)kv::FtpReplySuccess(kv::FtpReplyCode(line));
    (void)kv::FtpOpensMultiLineReply(line);
    start = end + 1;
  }
  return 0;
}
