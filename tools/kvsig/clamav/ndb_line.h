#pragma once
// A line of an .ndb file, MalwareName:TargetType:Offset:HexSignature
// [:MinLevel[:MaxLevel]], as a body signature our matcher runs, or why not.
// Taken: target types 0 (any file) and 1 (PE); offsets n, EP+n, EP-n and
// EOF-n, each optionally floating (",m"); the hex as hex_translation.h says.
// The result has passed BodyRefusal: its refusal text is kept for the counts.

#include <string>
#include <string_view>
#include <variant>

#include "imported/body/body_signature.h"
#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

struct NdbLine {
  BodySignature signature;
  std::string_view name;  // points into the line
};

struct NdbSkip {
  SkipReason reason;
  std::string refusal;  // BodyRefusal's text, for SkipReason::Refused
};

std::variant<NdbLine, NdbSkip> ParseNdbLine(std::string_view line);

}  // namespace kv::clamav
