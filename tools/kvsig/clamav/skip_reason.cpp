/*
 * Maps each SkipReason to a short English text, one case per enumerator.
 */
#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

std::string_view SkipReasonText(SkipReason reason) {
  // The switch has no default, so an enumerator added without a case here falls through to "?".
  switch (reason) {
    case SkipReason::LineTooLong: return "line too long";
    case SkipReason::EmptyLine: return "empty line";
    case SkipReason::MissingField: return "missing field";
    case SkipReason::TooManyFields: return "too many fields";
    case SkipReason::HashLength: return "hash of a wrong length";
    case SkipReason::HashDigit: return "hash with a non-hex digit";
    case SkipReason::BadSize: return "size is no number";
    case SkipReason::AnySizeWithoutLevel: return "any size (*) without level 73";
    case SkipReason::BadLevel: return "level is no number";
    case SkipReason::BadName: return "empty name or control characters";
    case SkipReason::BadTargetType: return "target type is no number";
    case SkipReason::OtherTargetType: return "target type other than 0 and 1";
    case SkipReason::AnyOffset: return "offset * (anywhere)";
    case SkipReason::SectionOffset: return "section offset (S)";
    case SkipReason::BadOffset: return "bad offset";
    case SkipReason::BadHex: return "bad hex signature";
    case SkipReason::CharacterClass: return "character class (B) (L) (W)";
    case SkipReason::ByteAnchoredRange: return "byte-anchored range [x-y]";
    case SkipReason::Modifier: return "modifier (::i ::w ::a ::f)";
    case SkipReason::GenericAlternative: return "generic alternatives";
    case SkipReason::NestedGroup: return "nested group";
    case SkipReason::EmptyAlternative: return "empty alternative";
    case SkipReason::BadRange: return "bad range {n-m}";
    case SkipReason::Refused: return "refused by the matcher";
    case SkipReason::KindNotImported: return "kind not imported";
  }
  // Reached only for a value outside the enumerators, such as an integer cast into SkipReason.
  return "?";
}

}  // namespace kv::clamav
