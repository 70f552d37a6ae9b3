/*
 * Translates ClamAV hex text in one forward pass. Translator keeps the read position at_ and the
 * growing element list; Run calls Step until the text ends or a SkipReason stops it. Step looks at
 * the current character and handles a gap, a range, a group or a two-character byte, advancing at_
 * past what it consumed. AddByte merges consecutive bytes of one kind into one element, while gaps
 * and groups always start a new one. Run moves the list out, so each Translator is run once.
 */
#include "tools/kvsig/clamav/hex_translation.h"

#include <cstdint>
#include <optional>

#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {
namespace {

class Translator {
 public:
  explicit Translator(std::string_view hex) : hex_(hex) {}

  std::variant<std::vector<BodyElement>, SkipReason> Run() {
    while (at_ < hex_.size()) {
      if (std::optional<SkipReason> problem = Step()) return *problem;
    }
    return std::move(elements_);
  }

 private:
  std::optional<SkipReason> Step() {
    const char c = hex_[at_];
    // '*' is a gap of any length, from 0 up to kUnboundedGap.
    if (c == '*') {
      ++at_;
      AddGap(0, kUnboundedGap);
      return std::nullopt;
    }
    if (c == '{') return Range();
    if (c == '[') return SkipReason::ByteAnchoredRange;
    if (c == '(') return Group(BodyElement::Kind::OneOf);
    if (c == '!') {
      // '!' must be followed directly by '('; at_ is moved onto the '(' because Group expects it
      // there.
      if (at_ + 1 >= hex_.size() || hex_[at_ + 1] != '(') return SkipReason::BadHex;
      ++at_;
      return Group(BodyElement::Kind::NoneOf);
    }
    // A single character left at the end cannot form a byte.
    if (at_ + 1 >= hex_.size()) return SkipReason::BadHex;
    const char d = hex_[at_ + 1];
    // Example: "4?" gives high 4 and low -1, so value 0x40 with mask 0xF0; "?5" gives 0x05 with
    // mask 0x0F; "?*" falls through to BadHex.
    const int high = HexValue(c), low = HexValue(d);
    at_ += 2;
    if (high >= 0 && low >= 0) {
      AddByte(BodyElement::Kind::Bytes, static_cast<std::uint8_t>(high << 4 | low), 0xFF);
    } else if (c == '?' && d == '?') {
      AddByte(BodyElement::Kind::Masked, 0x00, 0x00);
    } else if (high >= 0 && d == '?') {
      AddByte(BodyElement::Kind::Masked, static_cast<std::uint8_t>(high << 4), 0xF0);
    } else if (c == '?' && low >= 0) {
      AddByte(BodyElement::Kind::Masked, static_cast<std::uint8_t>(low), 0x0F);
    } else {
      return SkipReason::BadHex;
    }
    return std::nullopt;
  }

  void AddByte(BodyElement::Kind kind, std::uint8_t value, std::uint8_t mask) {
    if (elements_.empty() || elements_.back().kind != kind) {
      elements_.push_back({});
      elements_.back().kind = kind;
    }
    elements_.back().values.push_back(value);
    if (kind == BodyElement::Kind::Masked) elements_.back().masks.push_back(mask);
  }

  void AddGap(std::uint32_t minGap, std::uint32_t maxGap) {
    BodyElement gap;
    gap.kind = BodyElement::Kind::Gap;
    gap.minGap = minGap;
    gap.maxGap = maxGap;
    elements_.push_back(std::move(gap));
  }

  // {n} {-n} {n-} {n-m}
  std::optional<SkipReason> Range() {
    // The span from the '{' at at_ to the first '}' is taken. Examples: "{5}" is 5 to 5, "{-5}" is
    // 0 to 5, "{5-}" is 5 to kUnboundedGap, and "{-}" and "{7-3}" are BadRange.
    const std::size_t close = hex_.find('}', at_);
    if (close == std::string_view::npos) return SkipReason::BadRange;
    const std::string_view inside = hex_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    const std::size_t dash = inside.find('-');
    auto bound = [](std::string_view text) -> std::optional<std::uint32_t> {
      const std::optional<std::uint64_t> value = ParseDecimal(text);
      // A bound of kUnboundedGap or more is refused, so that value only ever means an open end.
      if (!value || *value >= kUnboundedGap) return std::nullopt;
      return static_cast<std::uint32_t>(*value);
    };
    if (dash == std::string_view::npos) {
      const std::optional<std::uint32_t> n = bound(inside);
      if (!n) return SkipReason::BadRange;
      AddGap(*n, *n);
      return std::nullopt;
    }
    const std::string_view low = inside.substr(0, dash), high = inside.substr(dash + 1);
    if (low.empty() && high.empty()) return SkipReason::BadRange;
    const std::optional<std::uint32_t> n = low.empty() ? std::optional<std::uint32_t>(0) : bound(low);
    const std::optional<std::uint32_t> m = high.empty() ? std::optional<std::uint32_t>(kUnboundedGap) : bound(high);
    if (!n || !m || *m < *n) return SkipReason::BadRange;
    AddGap(*n, *m);
    return std::nullopt;
  }

  // (aa|bb|...) after the '(' at at_; (B) (L) (W) are character classes.
  std::optional<SkipReason> Group(BodyElement::Kind kind) {
    // The group ends at the first ')'. A nested '(' is therefore found inside the alternative's
    // text and reported as NestedGroup.
    const std::size_t close = hex_.find(')', at_);
    if (close == std::string_view::npos) return SkipReason::BadHex;
    const std::string_view inside = hex_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    if (inside == "B" || inside == "L" || inside == "W") return SkipReason::CharacterClass;
    BodyElement group;
    group.kind = kind;
    std::size_t start = 0;
    while (true) {
      const std::size_t bar = inside.find('|', start);
      // When there is no further '|', the npos count takes the rest of the group.
      const std::string_view alternative = inside.substr(start, bar == std::string_view::npos ? bar : bar - start);
      if (alternative.empty()) return SkipReason::EmptyAlternative;
      // The buffer is sized before the checks; an odd-length alternative is rejected below before
      // it is used.
      std::vector<std::uint8_t> bytes(alternative.size() / 2);
      for (char c : alternative) {
        if (c == '(') return SkipReason::NestedGroup;
        if (c == '?' || c == '*' || c == '{' || c == '[' || c == '!') return SkipReason::GenericAlternative;
      }
      if (alternative.size() % 2 != 0 || !DecodeHex(alternative, bytes)) return SkipReason::BadHex;
      // Every alternative must decode to as many bytes as the first. Example: "(41|4243)" is
      // refused, while "(41|42)" gives a OneOf of two one-byte alternatives.
      if (!group.alternatives.empty() && group.alternatives.front().size() != bytes.size()) {
        return SkipReason::GenericAlternative;
      }
      group.alternatives.push_back(std::move(bytes));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    elements_.push_back(std::move(group));
    return std::nullopt;
  }

  std::string_view hex_;
  std::size_t at_ = 0;
  std::vector<BodyElement> elements_;
};

}  // namespace

std::variant<std::vector<BodyElement>, SkipReason> TranslateHex(std::string_view hex) {
  if (hex.empty()) return SkipReason::BadHex;
  return Translator(hex).Run();
}

}  // namespace kv::clamav
