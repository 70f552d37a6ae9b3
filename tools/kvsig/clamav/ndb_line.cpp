/*
 * Parses an .ndb line into an NdbLine, or into an NdbSkip with the first reason met. Field checks
 * come first (count, the ::modifier form, the level fields), then name, target type, offset
 * through ParseOffset and hex through TranslateHex, and last BodyRefusal on the finished
 * signature, whose text travels in NdbSkip.refusal.
 */
#include "tools/kvsig/clamav/ndb_line.h"

#include <optional>

#include "tools/kvsig/clamav/hex_translation.h"
#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {
namespace {

bool IsModifierList(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    // Any mix of the four letters counts, such as "iw"; an empty field does not.
    if (c != 'i' && c != 'w' && c != 'a' && c != 'f') return false;
  }
  return true;
}

// Offset[,MaxShift] into the signature's anchor, offset and shift.
std::optional<SkipReason> ParseOffset(std::string_view text, BodySignature& signature) {
  // Offsets with no anchor in the matcher get their own reasons, apart from malformed ones.
  if (text == "*") return SkipReason::AnyOffset;
  if (!text.empty() && text.front() == 'S') return SkipReason::SectionOffset;
  const std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    // The shift is cut off first so that the rest is a plain or anchored offset: "EP+10,5" leaves
    // shift 5 and "EP+10".
    const std::optional<std::uint64_t> shift = ParseDecimal(text.substr(comma + 1));
    if (!shift || *shift > UINT32_MAX) return SkipReason::BadOffset;
    signature.shift = static_cast<std::uint32_t>(*shift);
    text = text.substr(0, comma);
  }
  bool negative = false;
  if (text.starts_with("EP+") || text.starts_with("EP-")) {
    signature.anchor = BodyAnchor::EntryPoint;
    // EP+ and EP- share a three-character prefix; text[2] is its sign.
    negative = text[2] == '-';
    text.remove_prefix(3);
  } else if (text.starts_with("EOF-")) {
    signature.anchor = BodyAnchor::EndOfFile;
    // EOF-n keeps n as a positive offset; the EndOfFile anchor carries the direction.
    text.remove_prefix(4);
  } else {
    signature.anchor = BodyAnchor::Head;
  }
  const std::optional<std::uint64_t> offset = ParseDecimal(text);
  // An empty rest, such as a bare "EP+", fails here; capping at INT64_MAX keeps the negation for
  // EP- from overflowing.
  if (!offset || *offset > INT64_MAX) return SkipReason::BadOffset;
  signature.offset = negative ? -static_cast<std::int64_t>(*offset) : static_cast<std::int64_t>(*offset);
  return std::nullopt;
}

}  // namespace

std::variant<NdbLine, NdbSkip> ParseNdbLine(std::string_view line) {
  if (line.empty()) return NdbSkip{SkipReason::EmptyLine, {}};
  const LineFields fields = SplitFields(line);
  // Six fields at most: the four required ones plus MinLevel and MaxLevel.
  if (fields.tooMany || fields.count > 6) return NdbSkip{SkipReason::TooManyFields, {}};
  if (fields.count < 4) return NdbSkip{SkipReason::MissingField, {}};
  // "Hex::i" splits into an empty field and the modifier letters.
  if (fields.count == 6 && fields.field[4].empty() && IsModifierList(fields.field[5])) {
    return NdbSkip{SkipReason::Modifier, {}};
  }
  // Runs after the modifier test, since the empty fifth field of "Hex::i" would otherwise fail
  // here as BadLevel.
  if (const LevelCheck levels = CheckLevels(fields, 4); levels.problem) return NdbSkip{*levels.problem, {}};

  NdbLine parsed;
  if (!IsReportableName(fields.field[0])) return NdbSkip{SkipReason::BadName, {}};
  parsed.name = fields.field[0];

  const std::optional<std::uint64_t> target = ParseDecimal(fields.field[1]);
  if (!target) return NdbSkip{SkipReason::BadTargetType, {}};
  // A number other than 0 and 1, such as 2, is well formed but not applied, and gets its own
  // reason.
  if (*target > 1) return NdbSkip{SkipReason::OtherTargetType, {}};
  parsed.signature.target = *target == 0 ? BodyTarget::AnyFile : BodyTarget::PortableExecutable;

  if (std::optional<SkipReason> problem = ParseOffset(fields.field[2], parsed.signature)) {
    return NdbSkip{*problem, {}};
  }
  auto elements = TranslateHex(fields.field[3]);
  if (auto* reason = std::get_if<SkipReason>(&elements)) return NdbSkip{*reason, {}};
  parsed.signature.elements = std::move(std::get<std::vector<BodyElement>>(elements));
  // A filled optional means the matcher will not run this signature; its text goes out with the
  // skip.
  if (std::optional<std::string> refusal = BodyRefusal(parsed.signature)) {
    return NdbSkip{SkipReason::Refused, std::move(*refusal)};
  }
  return parsed;
}

}  // namespace kv::clamav
