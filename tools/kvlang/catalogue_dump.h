#pragma once
// Prints a compiled catalogue back in the source's own notation, so that it can be
// read, compared with the source, or compiled again. The file is untrusted: what
// cannot be printed as source (a text outside the file, an unknown language, a
// number repeated apart from its group, bytes left over) is listed as a problem
// and shown as a comment in its place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv {

struct CatalogueDump {
  std::string source;
  std::vector<std::string> problems;
  std::size_t messageCount = 0;  // numbers with at least one text
  std::size_t textCount = 0;     // texts printed
};

CatalogueDump DumpCatalogue(std::span<const std::uint8_t> catalogue);

}  // namespace kv
