// The built-in routines on their own: instruction lengths, the decryptor loop
// walk and the cipher pattern search, each with its boundaries.

#include <gtest/gtest.h>

#include <optional>

#include "engine/builtin_routines.h"
#include "tests/engine/database_builder.h"

namespace kv::test {
namespace {

TEST(DecryptorLoopCheck, InstructionLengths) {
  struct Case {
    std::uint8_t opcode;
    std::uint8_t modrm;
    std::uint32_t length;
  };
  // The length covers the opcode, any ModR/M byte, the displacement that mod and r/m call for, and
  // any immediate. For example, 0x81 with ModR/M 0x06 is 1 + 1 + a 2-byte direct address + a
  // 2-byte immediate = 6, and with 0xC0, a register operand, it is 4.
  const Case cases[] = {
      {0x90, 0, 1},    {0x0F, 0, 1},    {0x26, 0, 1},    {0x75, 0, 2},    {0x04, 0, 2},
      {0x80, 0xC0, 3}, {0x05, 0, 3},    {0xE8, 0, 3},    {0xC8, 0, 4},    {0x9A, 0, 5},
      {0xEA, 0, 5},    {0xCD, 0, 2},    {0xC2, 0, 3},    {0xB7, 0, 2},    {0xB8, 0, 3},
      {0x00, 0xC0, 2}, {0x00, 0x06, 4}, {0x00, 0x07, 2}, {0x00, 0x46, 3}, {0x00, 0x86, 4},
      {0x63, 0x00, 2}, {0x8F, 0x40, 3}, {0x81, 0x06, 6}, {0x81, 0xC0, 4}, {0xC6, 0x40, 4},
      {0xC7, 0x80, 6}, {0xF6, 0xC0, 3}, {0xFF, 0x36, 4}, {0xD3, 0xE0, 2}, {0x3B, 0x3E, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.opcode} << " " << int{c.modrm});
    EXPECT_EQ(InstructionLength(ShapeOf(c.opcode), c.modrm), c.length);
  }
}

// One input for a routine. With passesAt empty, the routine must fail.
struct RoutineCase {
  const char* what;
  Bytes input;
  std::optional<std::uint32_t> passesAt;  // where the input stands after a pass
};

template <typename Routine>
void RunRoutineCases(Routine routine, const std::vector<RoutineCase>& cases) {
  for (const RoutineCase& c : cases) {
    SCOPED_TRACE(c.what);
    ExactBuffer bytes(c.input);
    MatchInput input{bytes.Data(), bytes.Size(), 0, false};
    const bool passed = routine(input);
    EXPECT_EQ(passed, c.passesAt.has_value());
    EXPECT_EQ(input.Position, c.passesAt.value_or(0));
  }
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Bytes kKeyLoad = {0x8B, 0x36, 0x10, 0x00};   // mov si,[0010]: sets R, counts a load
const Bytes kKeyUse = {0x89, 0x36, 0x10, 0x00};    // mov [0010],si: same operand bytes
const Bytes kOtherUse = {0x89, 0x36, 0x11, 0x00};  // a different operand
const Bytes kXorKey = {0x31, 0x36, 0x10, 0x00};
const Bytes kLoad = {0x8B, 0xC0};  // a 2-byte load

Bytes Repeat(const Bytes& part, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// In the first case the key load and use fill bytes 0-7, 0x90 sits at 8, and the jnz at 9 has
// displacement 0xF7, which is -9, so t = 0 and the walk passes at 9, the jnz's own place. In the
// third case the jnz at 9 gives t = 10 and is passed over, and the one at 11 gives 0. With 8 plus
// 125 fillers, a jnz at 133 still passes; at 134 it fails. Displacement 0x80 passes with four
// loads but not with one.
TEST(DecryptorLoopCheck, Walks) {
  // After kKeyLoad + kKeyUse o is 8; the byte at 8 is passed over. A jnz at q
  // with displacement x gives t = x + q.
  RunRoutineCases(DecryptorLoopCheck, {
      {"key load and use, jnz back to the mark", Concat({kKeyLoad, kKeyUse, {0x90, 0x75, 0xF7}}), 9},
      {"the byte after the key use is not examined",
       Concat({kKeyLoad, kKeyUse, {0x75, 0xF8, 0x75, 0xF6}}), 10},
      {"jnz past the mark is passed over",
       Concat({kKeyLoad, kKeyUse, {0x90, 0x75, 0x01, 0x75, 0xF5}}), 11},
      {"key used with other operand bytes", Concat({kKeyLoad, kOtherUse, {0x90, 0x75, 0xF7}}),
       std::nullopt},
      {"enter instruction", Concat({{0xC8, 0, 0, 0}, kKeyLoad, kKeyUse, {0x90, 0x75, 0xF7}}),
       std::nullopt},
      {"xor key with four loads", Concat({Repeat(kLoad, 4), kXorKey, {0x90, 0x75, 0xF1}}),
       std::nullopt},
      {"xor key with five loads", Concat({Repeat(kLoad, 5), kXorKey, {0x90, 0x75, 0xF1}}), 15},
      {"far target with one load", Concat({kKeyLoad, kKeyUse, {0x90, 0x75, 0x80}}), std::nullopt},
      {"far target with four loads",
       Concat({Repeat(kLoad, 3), kKeyLoad, kKeyUse, {0x90, 0x75, 0x80}}), 15},
      {"loads after the key count too",
       Concat({kKeyLoad, kKeyUse, {0x90, 0x8B, 0x8B, 0x8B, 0x75, 0x80}}), 12},
      {"walk of more than 240 bytes", Concat({Bytes(241, 0x90), kKeyLoad, kKeyUse, {0x90, 0x75, 0xF7}}),
       std::nullopt},
      {"jnz at the last place examined (o = 133)",
       Concat({kKeyLoad, kKeyUse, Bytes(125, 0x90), {0x75, 0x7B}}), 133},
      {"jnz one place later", Concat({kKeyLoad, kKeyUse, Bytes(126, 0x90), {0x75, 0x7A}}),
       std::nullopt},
      {"after o = 122 a far target needs eight loads",
       Concat({kKeyLoad, kKeyUse, {0x90}, Bytes(7, 0x8B), Bytes(108, 0x90), {0x75, 0x80}}), 124},
      {"after o = 122 seven loads are too few",
       Concat({kKeyLoad, kKeyUse, {0x90}, Bytes(6, 0x8B), Bytes(109, 0x90), {0x75, 0x80}}),
       std::nullopt},
      {"input ends before the jnz", Concat({kKeyLoad, kKeyUse, {0x90}}), std::nullopt},
      {"input ends inside the jnz", Concat({kKeyLoad, kKeyUse, {0x90, 0x75}}), std::nullopt},
      {"input ends inside an instruction", {0x8B, 0x36, 0x10}, std::nullopt},
      {"empty input", {}, std::nullopt},
  });
}

// The XOR form: bytes 4-7 repeat at 8-11, and bytes 1-5 give BF A1 15.
const Bytes kXorPattern = {0xEE, 0x0D, 0x20, 0xA7, 0x11, 0x22, 0x33,
                           0x44, 0x11, 0x22, 0x33, 0x44, 0xEE};
// The difference form of the same.
const Bytes kDifferencePattern = {0xEE, 0x51, 0x22, 0xA7, 0x11, 0x22, 0x33,
                                  0x44, 0x11, 0x22, 0x33, 0x44, 0xEE};

// The search starts one byte past the position and leaves Position where the pattern begins: a
// pattern after one zero gives 1, after six zeros gives 6, and a pattern at the position itself is
// not found. One zero plus the 13-byte pattern, 14 bytes in all, passes; dropping the pattern's
// last byte fails.
TEST(CipherPatternCheck, Searches) {
  // Byte 11 ends the second group of four, so bytes 4-7 no longer repeat at 8-11.
  Bytes brokenRepeat = kXorPattern;
  brokenRepeat[11] = 0x45;
  // Byte 2 lies among bytes 1-5 while the repeat stays whole, so only that part of the check can
  // fail.
  Bytes xorSecondFails = kXorPattern;
  xorSecondFails[2] = 0x21;
  RunRoutineCases(CipherPatternCheck, {
      {"xor form right after the position", Concat({{0}, kXorPattern}), 1},
      {"difference form", Concat({{0}, kDifferencePattern}), 1},
      {"further on", Concat({Bytes(6, 0), kXorPattern, Bytes(3, 0)}), 6},
      {"14 bytes from the position", Concat({{0}, kXorPattern}), 1},
      {"13 bytes from the position", Concat({{0}, Bytes(kXorPattern.begin(), kXorPattern.end() - 1)}),
       std::nullopt},
      {"pattern at the position itself is not looked at", Concat({kXorPattern, {0}}), std::nullopt},
      {"groups differ", Concat({{0}, brokenRepeat}), std::nullopt},
      {"xor form with a wrong second byte", Concat({{0}, xorSecondFails}), std::nullopt},
      {"empty input", {}, std::nullopt},
  });
}

}  // namespace
}  // namespace kv::test
