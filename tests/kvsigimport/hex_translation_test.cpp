// ClamAV's hex notation into body elements: every form the elements can say,
// and every form they cannot, with its reason.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tools/kvsig/clamav/hex_translation.h"

namespace kv::clamav {
namespace {

using Element = BodyElement;
using Bytes = std::vector<std::uint8_t>;

// These builders fill the BodyElement fields in order: kind, values, masks, alternatives, minGap
// and maxGap. Unused fields stay empty or zero so that equality with translated elements holds.
Element Plain(Bytes values) { return {Element::Kind::Bytes, std::move(values), {}, {}, 0, 0}; }
Element Masked(Bytes values, Bytes masks) { return {Element::Kind::Masked, std::move(values), std::move(masks), {}, 0, 0}; }
Element Gap(std::uint32_t minGap, std::uint32_t maxGap) { return {Element::Kind::Gap, {}, {}, {}, minGap, maxGap}; }
Element OneOf(std::vector<Bytes> alternatives) { return {Element::Kind::OneOf, {}, {}, std::move(alternatives), 0, 0}; }
Element NoneOf(std::vector<Bytes> alternatives) { return {Element::Kind::NoneOf, {}, {}, std::move(alternatives), 0, 0}; }

// Used only in failure messages: it shows the kind number, value count, alternative count and gap
// of each element. Masks are not shown.
std::string Describe(const std::vector<Element>& elements) {
  std::string text;
  for (const Element& e : elements) {
    text += "[kind " + std::to_string(static_cast<int>(e.kind)) + " values " + std::to_string(e.values.size()) +
            " alternatives " + std::to_string(e.alternatives.size()) + " gap " + std::to_string(e.minGap) + "-" +
            std::to_string(e.maxGap) + "]";
  }
  return text;
}

TEST(HexTranslation, EveryFormTheElementsCanSay) {
  struct Case {
    std::string hex;
    std::vector<Element> expected;
  };
  // A '?' nibble becomes a mask. "a?" gives value A0 with mask F0, "?b" gives 0B with mask 0F, and
  // adjacent wildcards merge into one Masked element. "*" and "{4-}" have no upper bound, and
  // "{-4}" means 0 to 4. Equal-length alternatives become OneOf, and "!(" becomes NoneOf.
  const Case kCases[] = {
      {"4142", {Plain({0x41, 0x42})}},
      {"aBcD", {Plain({0xAB, 0xCD})}},
      {"41??42", {Plain({0x41}), Masked({0x00}, {0x00}), Plain({0x42})}},
      {"41a??b42", {Plain({0x41}), Masked({0xA0, 0x0B}, {0xF0, 0x0F}), Plain({0x42})}},
      {"41????42", {Plain({0x41}), Masked({0, 0}, {0, 0}), Plain({0x42})}},
      {"4142*4344", {Plain({0x41, 0x42}), Gap(0, kUnboundedGap), Plain({0x43, 0x44})}},
      {"4142{4}4344", {Plain({0x41, 0x42}), Gap(4, 4), Plain({0x43, 0x44})}},
      {"4142{-4}4344", {Plain({0x41, 0x42}), Gap(0, 4), Plain({0x43, 0x44})}},
      {"4142{4-}4344", {Plain({0x41, 0x42}), Gap(4, kUnboundedGap), Plain({0x43, 0x44})}},
      {"4142{4-8}4344", {Plain({0x41, 0x42}), Gap(4, 8), Plain({0x43, 0x44})}},
      {"4142{0}4344", {Plain({0x41, 0x42}), Gap(0, 0), Plain({0x43, 0x44})}},
      {"41(42|43)44", {Plain({0x41}), OneOf({{0x42}, {0x43}}), Plain({0x44})}},
      {"41(4243|4445|4647)48", {Plain({0x41}), OneOf({{0x42, 0x43}, {0x44, 0x45}, {0x46, 0x47}}), Plain({0x48})}},
      {"41!(42|43)44", {Plain({0x41}), NoneOf({{0x42}, {0x43}}), Plain({0x44})}},
      {"41!(4243|4445)46", {Plain({0x41}), NoneOf({{0x42, 0x43}, {0x44, 0x45}}), Plain({0x46})}},
      {"(41|42)4344", {OneOf({{0x41}, {0x42}}), Plain({0x43, 0x44})}},
  };
  for (const Case& c : kCases) {
    const auto translated = TranslateHex(c.hex);
    // The message is built only when the assertion fails, and it shows the skip reason in that
    // case.
    ASSERT_TRUE(std::holds_alternative<std::vector<Element>>(translated))
        << c.hex << ": " << SkipReasonText(std::get<SkipReason>(translated));
    const auto& elements = std::get<std::vector<Element>>(translated);
    EXPECT_EQ(elements, c.expected) << c.hex << ": " << Describe(elements);
  }
}

TEST(HexTranslation, FormsThatAreNotTranslatedGiveTheirReason) {
  struct Case {
    std::string hex;
    SkipReason reason;
  };
  // Alternatives of unequal length, with wildcards or with gaps are GenericAlternative. Nested
  // groups and empty alternatives have their own reasons. Even a 32-bit value such as 4294967295
  // is refused as a gap.
  const Case kCases[] = {
      {"", SkipReason::BadHex},
      {"414", SkipReason::BadHex},
      {"41 42", SkipReason::BadHex},
      {"41g2", SkipReason::BadHex},
      {"41?", SkipReason::BadHex},
      {"41!42", SkipReason::BadHex},
      {"41(42|43", SkipReason::BadHex},
      {"41(4|43)", SkipReason::BadHex},
      {"4142(B)4344", SkipReason::CharacterClass},
      {"(L)41424344", SkipReason::CharacterClass},
      {"4142(W)", SkipReason::CharacterClass},
      {"4142[1-3]43", SkipReason::ByteAnchoredRange},
      {"41(42|4344)45", SkipReason::GenericAlternative},
      {"41(4?|43)45", SkipReason::GenericAlternative},
      {"41(42|*)45", SkipReason::GenericAlternative},
      {"41(42{1}43|4445)45", SkipReason::GenericAlternative},
      {"41((42|43)|44)45", SkipReason::NestedGroup},
      {"41(42|)45", SkipReason::EmptyAlternative},
      {"41()45", SkipReason::EmptyAlternative},
      {"41!(|42)45", SkipReason::EmptyAlternative},
      {"41{}42", SkipReason::BadRange},
      {"41{-}42", SkipReason::BadRange},
      {"41{8-4}42", SkipReason::BadRange},
      {"41{x}42", SkipReason::BadRange},
      {"41{4294967295}42", SkipReason::BadRange},
      {"41{4", SkipReason::BadRange},
  };
  for (const Case& c : kCases) {
    const auto translated = TranslateHex(c.hex);
    ASSERT_TRUE(std::holds_alternative<SkipReason>(translated)) << c.hex;
    // Reasons are compared through their text, so a wrong reason shows readably.
    EXPECT_EQ(SkipReasonText(std::get<SkipReason>(translated)), SkipReasonText(c.reason)) << c.hex;
  }
}

// 2^20 'a' digits must give one Plain element of 524288 bytes. Only the result is checked, not the
// time taken.
TEST(HexTranslation, AMegabyteOfHexIsTranslatedInOnePass) {
  const std::string hex(std::size_t{1} << 20, 'a');
  const auto translated = TranslateHex(hex);
  ASSERT_TRUE(std::holds_alternative<std::vector<Element>>(translated));
  const auto& elements = std::get<std::vector<Element>>(translated);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0].values.size(), hex.size() / 2);
}

}  // namespace
}  // namespace kv::clamav
