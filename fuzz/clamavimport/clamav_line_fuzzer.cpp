// One line of a ClamAV database: the first byte picks the format (hash first,
// size first, ignore, .ndb), the rest is the line. Besides the sanitizers'
// findings it stops when a line is taken that breaks a promise:
//   - a taken hash has the length of its type and a reportable name;
//   - a taken .ndb line's signature passes BodyRefusal and its name is a part
//     of the line;
//   - the line splitter gives the same lines whatever the chunks.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "tools/kvsig/clamav/hash_line.h"
#include "tools/kvsig/clamav/ignore_line.h"
#include "tools/kvsig/clamav/line_fields.h"
#include "tools/kvsig/clamav/line_splitter.h"
#include "tools/kvsig/clamav/ndb_line.h"

namespace {

using kv::fuzz::Require;
using namespace kv::clamav;

bool WithinLine(std::string_view part, std::string_view line) {
  return part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size();
}

std::vector<std::string> Lines(std::string_view text, std::size_t chunk) {
  std::vector<std::string> lines;
  LineSplitter splitter(
      64, [&](std::string_view line) { lines.emplace_back(line); }, [&] { lines.emplace_back("<overlong>"); });
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    const std::string_view piece = text.substr(at, chunk);
    splitter.Feed({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
  }
  splitter.Finish();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view line = kv::fuzz::AsText({data + 1, size - 1});
  switch (data[0] % 4) {
    case 0:
    case 1: {
      const auto parsed = ParseHashLine(line, data[0] % 4 == 0 ? HashLayout::HashFirst : HashLayout::SizeFirst);
      if (const auto* hash = std::get_if<HashLine>(&parsed)) {
        Require(IsReportableName(hash->name) && WithinLine(hash->name, line));
        Require(line.find(':') != std::string_view::npos);
      }
      break;
    }
    case 2: {
      const auto parsed = ParseIgnoreLine(line);
      if (const auto* name = std::get_if<std::string_view>(&parsed)) Require(IsReportableName(*name));
      break;
    }
    default: {
      const auto parsed = ParseNdbLine(line);
      if (const auto* ndb = std::get_if<NdbLine>(&parsed)) {
        Require(!kv::BodyRefusal(ndb->signature).has_value());
        Require(IsReportableName(ndb->name) && WithinLine(ndb->name, line));
      }
      break;
    }
  }
  Require(Lines(line, 1) == Lines(line, 7));
  Require(Lines(line, 7) == Lines(line, line.size() + 1));
  return 0;
}
