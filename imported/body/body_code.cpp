/*
 * Turns body elements into a packed byte code and matches that code against a window of file
 * bytes, alongside the helpers that measure what elements span and pick their lookup key.
 * EncodeBodyElements writes the tag-and-operand layout, and Matcher reads it back in place through
 * CodeReader, whose every read is bounds-checked. Matcher tries each length of a gap by recursing
 * on the rest of the code. Its work is bounded per start by a try counter and across a whole file
 * by the BodyMatchBudget the caller passes by reference. ChooseBodyKey looks only at fixed bytes
 * whose distance from the match start has an upper bound.
 */
#include "imported/body/body_code.h"

#include <algorithm>
#include <cstring>

namespace kv {
namespace {

// Little-endian: 0x1234 is written as 0x34 then 0x12.
void PutU16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Four bytes, lowest first.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The bytes a non-gap element consumes in the window, and the fewest a gap can consume. For OneOf
// and NoneOf the first alternative's length stands for all of them, and it is 0 when there are
// none.
std::size_t ElementLength(const BodyElement& element) {
  switch (element.kind) {
    case BodyElement::Kind::Bytes:
    case BodyElement::Kind::Masked:
      return element.values.size();
    case BodyElement::Kind::OneOf:
    case BodyElement::Kind::NoneOf:
      return element.alternatives.empty() ? 0 : element.alternatives.front().size();
    case BodyElement::Kind::Gap:
      return element.minGap;
  }
  return 0;
}

// How often a byte turns up in programs, roughly: padding, fill and the
// commonest opcodes make poor keys.
int Commonness(std::uint8_t byte) {
  // Lower totals win in ChooseBodyKey's tie-break, so keys avoid 0x00 and 0xFF most and the bytes
  // scored 1 next.
  switch (byte) {
    case 0x00:
    case 0xFF:
      return 3;
    case 0x90:
    case 0xCC:
    case 0x20:
    case 0x8B:
    case 0x89:
      return 1;
    default:
      return 0;
  }
}

// Reads the code in place; every read is checked, since the code comes from a file.
class CodeReader {
 public:
  explicit CodeReader(std::span<const std::uint8_t> code) : code_(code) {}
  bool AtEnd() const { return at_ == code_.size(); }
  std::size_t Position() const { return at_; }
  void Seek(std::size_t at) { at_ = at; }
  bool U8(std::uint8_t& value) {
    if (at_ >= code_.size()) return false;
    value = code_[at_++];
    return true;
  }
  // Comparing against the remaining count, rather than adding to at_, cannot overflow. It relies
  // on at_ not lying past the end, which holds when Seek is given a Position.
  bool U16(std::uint32_t& value) {
    if (code_.size() - at_ < 2) return false;
    value = code_[at_] | (std::uint32_t{code_[at_ + 1]} << 8);
    at_ += 2;
    return true;
  }
  bool U32(std::uint32_t& value) {
    if (code_.size() - at_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{code_[at_ + i]} << (8 * i);
    at_ += 4;
    return true;
  }
  // `count` can reach 65535 * 65535 for OneOf code. A count larger than what remains fails here
  // instead of forming a span past the code.
  bool Take(std::size_t count, std::span<const std::uint8_t>& bytes) {
    if (code_.size() - at_ < count) return false;
    bytes = code_.subspan(at_, count);
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> code_;
  std::size_t at_ = 0;
};

// Gaps are tried length by length, and a gap after a gap tries all of its
// lengths for each of the first one's: a few gaps over a 4000-byte window
// would take billions of steps. A match that needs more tries than this is
// given up (counted as no match); real signatures need a few hundred.
constexpr std::uint32_t kGapTryBudget = 20000;

// tries_ belongs to one Matcher, which MatchBodyCode makes for a single start. budget_ is shared
// by reference, so gap steps are charged to the whole file.
class Matcher {
 public:
  Matcher(std::span<const std::uint8_t> code, std::span<const std::uint8_t> window, BodyMatchBudget& budget)
      : code_(code), window_(window), budget_(budget) {}

  // Matches the elements from code offset `codeAt` at window index `at`.
  bool Match(std::size_t codeAt, std::size_t at, std::size_t depth) {
    // Each level of recursion is one gap, so depth cannot pass kMaxBodyElements in code that
    // BodyRefusal accepted.
    if (depth > kMaxBodyElements) return false;
    // The reader is local to this call, so a gap length that fails leaves the caller's position
    // untouched for the next length.
    CodeReader reader(code_);
    reader.Seek(codeAt);
    while (!reader.AtEnd()) {
      std::uint8_t tag = 0;
      if (!reader.U8(tag)) return false;
      switch (static_cast<BodyCodeTag>(tag)) {
        case BodyCodeTag::Bytes: {
          std::uint32_t length = 0;
          std::span<const std::uint8_t> values;
          // Fits is checked before memcmp, so a run that would pass the window's end fails instead
          // of reading outside it.
          if (!reader.U16(length) || !reader.Take(length, values) || !Fits(at, length)) return false;
          if (std::memcmp(values.data(), window_.data() + at, length) != 0) return false;
          at += length;
          break;
        }
        case BodyCodeTag::Masked: {
          std::uint32_t length = 0;
          std::span<const std::uint8_t> values, masks;
          if (!reader.U16(length) || !reader.Take(length, values) || !reader.Take(length, masks) || !Fits(at, length))
            return false;
          for (std::size_t i = 0; i < length; ++i)
            if (((window_[at + i] ^ values[i]) & masks[i]) != 0) return false;
          at += length;
          break;
        }
        case BodyCodeTag::OneOf:
        case BodyCodeTag::NoneOf: {
          std::uint32_t count = 0, length = 0;
          std::span<const std::uint8_t> alternatives;
          // The product is taken in size_t, so two 16-bit operands cannot overflow it.
          if (!reader.U16(count) || !reader.U16(length) || !reader.Take(std::size_t{count} * length, alternatives) ||
              !Fits(at, length))
            return false;
          bool any = false;
          for (std::size_t i = 0; i < count && !any; ++i)
            any = std::memcmp(alternatives.data() + i * length, window_.data() + at, length) == 0;
          // OneOf needs a hit and NoneOf needs none, and either way `length` bytes are consumed.
          // With count 0, OneOf never matches and NoneOf always does.
          if (any != (static_cast<BodyCodeTag>(tag) == BodyCodeTag::OneOf)) return false;
          at += length;
          break;
        }
        case BodyCodeTag::Gap: {
          std::uint32_t least = 0, most = 0;
          if (!reader.U32(least) || !reader.U32(most) || least > most) return false;
          // Every earlier step passed Fits, and the start was checked against the window size, so
          // `at` is at most the window size and room does not wrap.
          const std::size_t room = window_.size() - at;
          if (least > room) return false;
          // An unbounded gap (UINT32_MAX) is cut to the window's end here.
          const std::size_t longest = std::min<std::size_t>(most, room);
          const std::size_t next = reader.Position();
          // Shorter gaps are tried first, and the first length for which the rest of the code
          // matches decides. The recursive call handles all the remaining elements, so this call
          // returns either way.
          for (std::size_t gap = least; gap <= longest; ++gap) {
            // Each length tried costs one try of this start and one step of the file's budget, and
            // exhausting either counts as no match.
            if (tries_++ >= kGapTryBudget || budget_.Spent()) return false;
            --budget_.steps;
            if (Match(next, at + gap, depth + 1)) return true;
          }
          return false;
        }
        default:
          return false;
      }
    }
    // All elements matched. Code with no elements matches at any start.
    return true;
  }

  // Written as a subtraction so that at + length cannot overflow.
  bool Fits(std::size_t at, std::size_t length) const { return at <= window_.size() && window_.size() - at >= length; }

 private:
  std::span<const std::uint8_t> code_;
  std::span<const std::uint8_t> window_;
  BodyMatchBudget& budget_;
  std::uint32_t tries_ = 0;
};

}  // namespace

// Writes elements in order with no checks. OneOf and NoneOf store the first alternative's length
// as the length of all of them.
std::vector<std::uint8_t> EncodeBodyElements(const std::vector<BodyElement>& elements) {
  std::vector<std::uint8_t> code;
  for (const BodyElement& element : elements) {
    switch (element.kind) {
      case BodyElement::Kind::Bytes:
        code.push_back(static_cast<std::uint8_t>(BodyCodeTag::Bytes));
        PutU16(code, element.values.size());
        code.insert(code.end(), element.values.begin(), element.values.end());
        break;
      case BodyElement::Kind::Masked:
        code.push_back(static_cast<std::uint8_t>(BodyCodeTag::Masked));
        PutU16(code, element.values.size());
        code.insert(code.end(), element.values.begin(), element.values.end());
        code.insert(code.end(), element.masks.begin(), element.masks.end());
        break;
      case BodyElement::Kind::OneOf:
      case BodyElement::Kind::NoneOf:
        code.push_back(static_cast<std::uint8_t>(element.kind == BodyElement::Kind::OneOf ? BodyCodeTag::OneOf
                                                                                           : BodyCodeTag::NoneOf));
        PutU16(code, element.alternatives.size());
        PutU16(code, ElementLength(element));
        for (const auto& alternative : element.alternatives)
          code.insert(code.end(), alternative.begin(), alternative.end());
        break;
      case BodyElement::Kind::Gap:
        code.push_back(static_cast<std::uint8_t>(BodyCodeTag::Gap));
        PutU32(code, element.minGap);
        PutU32(code, element.maxGap);
        break;
    }
  }
  return code;
}

// Example: Bytes of 3, Gap 2..5, Bytes of 1 give minLength 3+2+1 = 6 and maxLength 3+5+1 = 9. An
// unbounded gap adds its minGap to minLength, nothing to maxLength, and sets `unbounded`.
BodyExtent ElementsExtent(const std::vector<BodyElement>& elements) {
  BodyExtent extent;
  for (const BodyElement& element : elements) {
    extent.minLength += ElementLength(element);
    if (element.kind == BodyElement::Kind::Gap) {
      if (element.maxGap == kUnboundedGap)
        extent.unbounded = true;
      else
        extent.maxLength += element.maxGap;
    } else {
      extent.maxLength += ElementLength(element);
    }
  }
  return extent;
}

std::optional<BodyKey> ChooseBodyKey(const std::vector<BodyElement>& elements) {
  // Every byte the elements compare as a fixed value, with the distances at
  // which it lies from the start; a run breaks wherever the next byte is not
  // fixed or its distance is not the previous one's plus one.
  struct FixedByte {
    std::uint8_t value;
    std::uint64_t distanceMin, distanceMax;
    bool runsOn;  // the byte before it is fixed and directly before it
  };
  std::vector<FixedByte> fixed;
  std::uint64_t distanceMin = 0, distanceMax = 0;
  // `bounded` turns false after an unbounded gap, and no fixed byte after it is recorded, since
  // its distance has no upper bound.
  bool bounded = true, previousFixed = false;
  for (const BodyElement& element : elements) {
    const bool isBytes = element.kind == BodyElement::Kind::Bytes;
    const bool isMasked = element.kind == BodyElement::Kind::Masked;
    if (isBytes || isMasked) {
      for (std::size_t i = 0; i < element.values.size(); ++i) {
        // A masked byte counts as fixed only under mask 0xFF.
        const bool isFixed = isBytes || (i < element.masks.size() && element.masks[i] == 0xFF);
        if (isFixed && bounded) fixed.push_back({element.values[i], distanceMin, distanceMax, previousFixed});
        previousFixed = isFixed && bounded;
        ++distanceMin;
        ++distanceMax;
      }
      continue;
    }
    // OneOf, NoneOf and gaps break a run of fixed bytes.
    previousFixed = false;
    distanceMin += ElementLength(element);
    if (element.kind == BodyElement::Kind::Gap) {
      if (element.maxGap == kUnboundedGap) bounded = false;
      distanceMax += element.maxGap == kUnboundedGap ? 0 : element.maxGap;
    } else {
      distanceMax += ElementLength(element);
    }
  }

  std::optional<BodyKey> best;
  // Longer wins, then a narrower distance range, then the lower commonness of the first two bytes.
  auto better = [](const BodyKey& a, const BodyKey& b) {
    if (a.length != b.length) return a.length > b.length;
    const auto spreadA = a.distanceMax - a.distanceMin, spreadB = b.distanceMax - b.distanceMin;
    if (spreadA != spreadB) return spreadA < spreadB;
    return Commonness(a.bytes[0]) + Commonness(a.bytes[1]) < Commonness(b.bytes[0]) + Commonness(b.bytes[1]);
  };
  // Example: Bytes AA BB, Gap 0..2, Bytes CC DD EE record AA at 0..0, BB at 1..1, CC at 2..4, DD
  // at 3..5 and EE at 4..6. This yields keys AA BB, CC DD EE and DD EE; CC DD EE wins as the
  // longest.
  for (std::size_t first = 0; first < fixed.size(); ++first) {
    // Distances only grow along `fixed`, so once one exceeds 32 bits every later one does too.
    if (fixed[first].distanceMax > UINT32_MAX) break;
    BodyKey key;
    key.distanceMin = static_cast<std::uint32_t>(fixed[first].distanceMin);
    key.distanceMax = static_cast<std::uint32_t>(fixed[first].distanceMax);
    std::size_t length = 0;
    while (length < kMaxBodyKeyLength && first + length < fixed.size() && (length == 0 || fixed[first + length].runsOn)) {
      key.bytes[length] = fixed[first + length].value;
      ++length;
    }
    // A lone fixed byte is no key.
    if (length < 2) continue;
    key.length = static_cast<std::uint8_t>(length);
    if (!best || better(key, *best)) best = key;
  }
  return best;
}

// Converts the file offset to a window index; a start exactly at the window's end is allowed and
// matches only code that needs no bytes. Each start costs one step.
bool MatchBodyCode(std::span<const std::uint8_t> code, std::span<const std::uint8_t> window,
                   std::uint64_t windowOffset, std::uint64_t start, BodyMatchBudget& budget) {
  if (budget.Spent() || start < windowOffset || start - windowOffset > window.size()) return false;
  --budget.steps;
  Matcher matcher(code, window, budget);
  return matcher.Match(0, static_cast<std::size_t>(start - windowOffset), 0);
}

// Uses a fresh budget, so calls made through this overload never share one.
bool MatchBodyCode(std::span<const std::uint8_t> code, std::span<const std::uint8_t> window,
                   std::uint64_t windowOffset, std::uint64_t start) {
  BodyMatchBudget budget;
  return MatchBodyCode(code, window, windowOffset, start, budget);
}

}  // namespace kv
