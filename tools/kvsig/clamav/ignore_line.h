#pragma once
// A line of an .ign2 file: a signature name, optionally followed by the MD5
// of the signature's whole database line. The name is ignored whatever that
// line is now: ignoring a signature that was meanwhile corrected only loses
// a finding the user had asked to lose.

#include <string_view>
#include <variant>

#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

// The name to ignore (pointing into the line), or why the line is skipped.
std::variant<std::string_view, SkipReason> ParseIgnoreLine(std::string_view line);

}  // namespace kv::clamav
