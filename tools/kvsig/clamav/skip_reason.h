#pragma once
// Why a line of a ClamAV database was not imported. A fixed list, so that a
// hostile database cannot grow the counts table: the one open-ended reason,
// the body matcher's refusal, is counted by its text in a bounded map.

#include <cstdint>
#include <string_view>

namespace kv::clamav {

enum class SkipReason : std::uint8_t {
  LineTooLong,
  EmptyLine,
  MissingField,
  TooManyFields,
  HashLength,           // not 32, 40 or 64 hex digits
  HashDigit,            // a character that is no hex digit
  BadSize,              // not a decimal number (or "*")
  AnySizeWithoutLevel,  // "*" size without a minimum level of 73
  BadLevel,             // a functionality level that is no number
  BadName,              // empty, or with control characters
  BadTargetType,
  OtherTargetType,      // a target type the scanner does not apply (not 0 or 1)
  AnyOffset,            // "*": anywhere in the file
  SectionOffset,        // Sx+n, SEx, SL+n
  BadOffset,
  BadHex,               // odd digits, a character outside the notation
  CharacterClass,       // (B), (L), (W)
  ByteAnchoredRange,    // [x-y]
  Modifier,             // ::i, ::w, ::a, ::f
  GenericAlternative,   // alternatives of different lengths, or with wildcards
  NestedGroup,
  EmptyAlternative,
  BadRange,             // {..} that is no range, or m < n
  Refused,              // the body matcher's BodyRefusal (its text counted apart)
  KindNotImported,      // .ldb, .cdb, .yar...: a kind the scanner does not apply
};
inline constexpr std::size_t kSkipReasonCount = static_cast<std::size_t>(SkipReason::KindNotImported) + 1;

std::string_view SkipReasonText(SkipReason reason);

}  // namespace kv::clamav
