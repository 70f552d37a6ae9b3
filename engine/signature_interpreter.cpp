// How a program signature is encoded and tried.
//
// First byte 1: a plain signature, then n and n bytes that must equal the
// input. Any other first byte L: an element signature, whose elements start at
// byte 1 and are taken while they start at or before byte L. Element by first
// byte e:
//   0-100 (not 98)  literal run of e bytes (e = 0 never passes)
//   98              escape; the next byte (the flag) selects the kind
//   101-199         window search: the next element is tried at e - 99 places
//   200-255         skip e - 200 input bytes
// Escape kinds by flag, first that applies: exactly 0x40 (or, right after a
// window search, any flag with bit 6) mode check; bit 5 end distance; bit 4
// with low nibble 2 built-in routine, with 1 embedded routine, otherwise
// header switch; else nibble compare.
// The NameRecord follows the last element.
//
// Embedded routines are machine code from the data file. They are never run:
// the element fails, so a signature that needs one never matches.
//
// Nothing is read outside the signature area or the input: an element or a
// comparison that would need a byte beyond either fails.
//
// Nested window searches multiply their tries (100 per level), so a crafted
// signature could keep one try busy for years. Tries of a window search that
// already failed are remembered (SearchMemo), and each try may
// evaluate at most kSignatureStepBudget elements; a try that runs out fails.
// Real signatures stay far below it.

#include "engine/signature_interpreter.h"

#include <cstring>

#include "engine/builtin_routines.h"
#include "engine/little_endian.h"
#include "engine/match_input.h"

namespace kv {

namespace {

constexpr std::uint8_t kPlainSignature = 1;
constexpr std::uint8_t kEscape = 98;
constexpr std::uint8_t kLastLiteralRun = 100;
constexpr std::uint8_t kLastWindowSearch = 199;
constexpr std::uint8_t kWindowSearchBase = 99;
constexpr std::uint8_t kSkipBase = 200;

constexpr std::uint8_t kModeCheckFlag = 0x40;
constexpr std::uint8_t kEndDistanceBit = 0x20;
constexpr std::uint8_t kRoutineBit = 0x10;
constexpr std::uint8_t kHighNibbleBit = 0x80;
constexpr std::uint8_t kBuiltInRoutine = 2;
constexpr std::uint8_t kEmbeddedRoutine = 1;

enum class ElementKind {
  LiteralRun,
  WindowSearch,
  Skip,
  ModeCheck,
  EndDistance,
  BuiltInRoutine,
  EmbeddedRoutine,
  HeaderSwitch,
  NibbleCompare,
};

struct Element {
  ElementKind Kind;
  std::uint32_t Length;  // bytes of the signature it takes
};

enum class Outcome { Failed, Passed, SignatureMatched };

bool IsWindowSearch(std::uint8_t e) { return e > kLastLiteralRun && e <= kLastWindowSearch; }

class SignatureRun {
 public:
  SignatureRun(std::span<const std::uint8_t> area, const MatchWindow& window, SearchMemo* memo,
               std::uint32_t stepBudget)
      : area_(area), window_(window), stepBudget_(stepBudget), memo_(memo != nullptr ? memo : &ownMemo_) {}

  std::optional<std::uint32_t> Try(std::uint32_t start, std::uint32_t position) {
    if (start >= area_.size()) return std::nullopt;
    const MatchInput input{window_.Buffer, window_.Count, position, false};
    std::optional<std::uint32_t> nameRecord;
    if (area_[start] == kPlainSignature) {
      nameRecord = MatchPlain(start, input);
    } else {
      lastElement_ = start + area_[start];
      nameRecord = MatchElements(start + 1, input);
    }
    if (!nameRecord || !NameRecordFits(*nameRecord)) return std::nullopt;
    return nameRecord;
  }

 private:
  bool AreaHas(std::uint64_t at, std::uint64_t count) const { return at + count <= area_.size(); }

  bool OutOfSteps() const { return steps_ >= stepBudget_; }

  bool NameRecordFits(std::uint32_t record) const {
    return AreaHas(record, 2) && AreaHas(record + 2, area_[record + 1]);
  }

  bool BytesEqual(std::uint32_t at, std::uint32_t count, MatchInput& input) const {
    if (!AreaHas(at, count) || !input.Has(count)) return false;
    if (std::memcmp(&area_[at], &input.Bytes[input.Position], count) != 0) return false;
    input.Position += count;
    return true;
  }

  std::optional<std::uint32_t> MatchPlain(std::uint32_t start, MatchInput input) const {
    if (!AreaHas(start + 1, 1)) return std::nullopt;
    const std::uint8_t count = area_[start + 1];
    if (count == 0 || !BytesEqual(start + 2, count, input)) return std::nullopt;
    return start + 2 + count;
  }

  // `searched`: the element is the one a window search tries. It is then a
  // literal run whatever its first byte, unless that is an escape, and any
  // flag with bit 6 makes a mode check.
  std::optional<Element> Decode(std::uint32_t at, bool searched) const {
    if (!AreaHas(at, 1)) return std::nullopt;
    const std::uint8_t e = area_[at];
    if (e != kEscape) {
      if (searched || e <= kLastLiteralRun) return Element{ElementKind::LiteralRun, e + 1u};
      if (e <= kLastWindowSearch) return Element{ElementKind::WindowSearch, 1};
      return Element{ElementKind::Skip, 1};
    }
    if (!AreaHas(at + 1, 1)) return std::nullopt;
    const std::uint8_t flag = area_[at + 1];
    if (flag == kModeCheckFlag || (searched && (flag & kModeCheckFlag))) {
      return Element{ElementKind::ModeCheck, 2};
    }
    const bool sized = (flag & kEndDistanceBit) ||
                       ((flag & kRoutineBit) && ((flag & 0x0F) == kBuiltInRoutine ||
                                                 (flag & 0x0F) == kEmbeddedRoutine));
    if (!sized) {
      return Element{(flag & kRoutineBit) ? ElementKind::HeaderSwitch : ElementKind::NibbleCompare, 2};
    }
    if (!AreaHas(at + 2, 1)) return std::nullopt;
    const std::uint8_t size = area_[at + 2];
    if (flag & kEndDistanceBit) return Element{ElementKind::EndDistance, size + 3u};
    if ((flag & 0x0F) == kBuiltInRoutine) return Element{ElementKind::BuiltInRoutine, size + 5u};
    return Element{ElementKind::EmbeddedRoutine, size + 5u};
  }

  Outcome Evaluate(const Element& element, std::uint32_t at, MatchInput& input) const {
    if (OutOfSteps()) return Outcome::Failed;
    ++steps_;
    switch (element.Kind) {
      case ElementKind::LiteralRun: {
        const std::uint32_t count = element.Length - 1;
        return count != 0 && BytesEqual(at + 1, count, input) ? Outcome::Passed : Outcome::Failed;
      }
      case ElementKind::Skip:
        input.Position += area_[at] - kSkipBase;
        return Outcome::Passed;
      case ElementKind::ModeCheck:
        return window_.ProgramMode ? Outcome::Passed : Outcome::Failed;
      case ElementKind::EndDistance:
        return EndDistancePasses(at, input) ? Outcome::Passed : Outcome::Failed;
      case ElementKind::BuiltInRoutine:
        return RunBuiltInRoutine(at, input);
      case ElementKind::EmbeddedRoutine:
        return Outcome::Failed;
      case ElementKind::HeaderSwitch:
        input = MatchInput{window_.HeaderCopy.data(), kHeaderCopySize, 0, true};
        return Outcome::Passed;
      case ElementKind::NibbleCompare: {
        if (!input.Has(1)) return Outcome::Failed;
        const std::uint8_t flag = area_[at + 1];
        const std::uint8_t byte = input.At(0);
        const std::uint8_t nibble = (flag & kHighNibbleBit) ? byte >> 4 : byte & 0x0F;
        if (nibble != (flag & 0x0F)) return Outcome::Failed;
        ++input.Position;
        return Outcome::Passed;
      }
      case ElementKind::WindowSearch:
        break;  // handled by MatchElements
    }
    return Outcome::Failed;
  }

  // Passes when the input lies at most d bytes before ScanEnd. The header copy
  // holds the first bytes of the file, so there a byte's place in the file is
  // its place in the copy.
  bool EndDistancePasses(std::uint32_t at, const MatchInput& input) const {
    if (!AreaHas(at + 4, 2)) return false;
    const std::uint32_t distance = ReadLe16(&area_[at + 4]);
    const std::uint64_t place =
        (input.InHeaderCopy ? 0 : std::uint64_t{window_.WindowOffset}) + input.Position;
    return place <= window_.ScanEnd && window_.ScanEnd - place <= distance;
  }

  // Routine numbers other than 0 and 1 name no routine: the element fails.
  Outcome RunBuiltInRoutine(std::uint32_t at, MatchInput& input) const {
    if (!AreaHas(at + 3, 2)) return Outcome::Failed;
    switch (ReadLe16(&area_[at + 3])) {
      case 0:
        return DecryptorLoopCheck(input) ? Outcome::Passed : Outcome::Failed;
      case 1:
        return CipherPatternCheck(input) ? Outcome::SignatureMatched : Outcome::Failed;
      default:
        return Outcome::Failed;
    }
  }

  // Works through the elements from `element`; returns where the NameRecord
  // begins when they all pass.
  std::optional<std::uint32_t> MatchElements(std::uint32_t element, MatchInput input) const {
    while (element <= lastElement_) {
      if (!AreaHas(element, 1)) return std::nullopt;
      if (IsWindowSearch(area_[element])) return MatchWindowSearch(element, input);
      const auto decoded = Decode(element, false);
      if (!decoded) return std::nullopt;
      switch (Evaluate(*decoded, element, input)) {
        case Outcome::Failed:
          return std::nullopt;
        case Outcome::SignatureMatched:
          return EndOfElements(element + decoded->Length, false);
        case Outcome::Passed:
          break;
      }
      element += decoded->Length;
    }
    return element;
  }

  // The searched element is tried at each place in turn; where it passes, the
  // rest of the signature decides. Any failure of the searched element, a
  // check or a routine as much as a comparison, moves on to the next place.
  // Whether a try fails depends only on the window and the place, never on
  // how the search was reached, so tries that failed before are passed over.
  std::optional<std::uint32_t> MatchWindowSearch(std::uint32_t element, const MatchInput& input) const {
    const std::uint32_t tries = area_[element] - kWindowSearchBase;
    const std::uint32_t searchedAt = element + 1;
    const auto searched = Decode(searchedAt, true);
    if (!searched) return std::nullopt;
    const std::uint32_t rest = searchedAt + searched->Length;
    const std::optional<SearchMemo::SearchKey> search = SearchKeyOf(searchedAt, input, tries);
    const std::uint32_t end = input.Position + tries;
    for (std::uint32_t position = input.Position; position < end; ++position) {
      if (search) {
        position = memo_->FirstNotFailed(*search, position, end);
        if (position == end) break;
      }
      MatchInput tryInput = input;
      tryInput.Position = position;
      const Outcome outcome = Evaluate(*searched, searchedAt, tryInput);
      if (outcome == Outcome::SignatureMatched) return EndOfElements(rest, false);
      if (outcome == Outcome::Passed) {
        if (const auto nameRecord = MatchElements(rest, tryInput)) return nameRecord;
      }
      // Once the steps ran out every element fails, whatever the place holds.
      if (search && !OutOfSteps()) memo_->RememberFailure(*search, position);
    }
    return std::nullopt;
  }

  // A window search of this signature over this input; searches too far out
  // to pack are not remembered.
  std::optional<SearchMemo::SearchKey> SearchKeyOf(std::uint32_t searchedAt, const MatchInput& input,
                                                   std::uint32_t tries) const {
    if (searchedAt > 0x1FFFF || lastElement_ > 0x1FFFF ||
        std::uint64_t{input.Position} + tries > SearchMemo::kPositionLimit) {
      return std::nullopt;
    }
    return (std::uint64_t{searchedAt} << 18) | (std::uint64_t{lastElement_} << 1) | (input.InHeaderCopy ? 1u : 0u);
  }

  // After a routine that matches the signature at once, the elements left are
  // stepped over without being compared, to find the NameRecord after them.
  std::optional<std::uint32_t> EndOfElements(std::uint32_t element, bool searched) const {
    while (element <= lastElement_ || searched) {
      const auto decoded = Decode(element, searched);
      if (!decoded) return std::nullopt;
      searched = decoded->Kind == ElementKind::WindowSearch;
      element += decoded->Length;
    }
    return element;
  }

  std::span<const std::uint8_t> area_;
  const MatchWindow& window_;
  std::uint32_t lastElement_ = 0;  // the last byte at which an element may start
  const std::uint32_t stepBudget_;
  mutable std::uint32_t steps_ = 0;  // elements evaluated in this try
  SearchMemo ownMemo_;
  SearchMemo* memo_;
};

}  // namespace

std::optional<std::uint32_t> TrySignature(std::span<const std::uint8_t> area,
                                          const MatchWindow& window,
                                          std::uint32_t signatureOffset, std::uint32_t position,
                                          SearchMemo* memo, std::uint32_t stepBudget) {
  return SignatureRun(area, window, memo, stepBudget).Try(signatureOffset, position);
}

}  // namespace kv
