// The built-in routines a signature can call.
//
// DecryptorLoopCheck walks instructions, counting loads (8B, D3) and watching
// for a key register being set (2B, 33, 8B with a 2-byte displacement) and
// then used (89, 87 with the same operand bytes) or an XOR (31); from there it
// looks for a jnz (75) whose backward target lands in front of the mark.
// CipherPatternCheck looks for a repeated 4-byte group whose neighbours decode,
// by XOR or by difference with 90, to the bytes BF A1 15.

#include "engine/builtin_routines.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kv {

namespace {

struct OpcodeRange {
  std::uint8_t first;
  std::uint8_t last;
};

constexpr OpcodeRange kTakesModrm[] = {
    {0x00, 0x03}, {0x08, 0x0B}, {0x10, 0x13}, {0x18, 0x1B}, {0x20, 0x23}, {0x28, 0x2B},
    {0x30, 0x33}, {0x38, 0x3B}, {0x63, 0x63}, {0x80, 0x8F}, {0xC0, 0xC1}, {0xC6, 0xC7},
    {0xD0, 0xD3}, {0xF6, 0xF7}, {0xFE, 0xFF}};
constexpr OpcodeRange kOneImmediate[] = {
    {0x04, 0x04}, {0x0C, 0x0C}, {0x14, 0x14}, {0x1C, 0x1C}, {0x24, 0x24}, {0x2C, 0x2C},
    {0x34, 0x34}, {0x3C, 0x3C}, {0x6A, 0x6B}, {0x70, 0x80}, {0x82, 0x83}, {0xA8, 0xA8},
    {0xB0, 0xB7}, {0xC0, 0xC1}, {0xC6, 0xC6}, {0xCD, 0xCD}, {0xE0, 0xE7}, {0xEB, 0xEB},
    {0xF6, 0xF6}};
constexpr OpcodeRange kTwoImmediates[] = {
    {0x05, 0x05}, {0x0D, 0x0D}, {0x15, 0x15}, {0x1D, 0x1D}, {0x25, 0x25}, {0x2D, 0x2D},
    {0x35, 0x35}, {0x3D, 0x3D}, {0x68, 0x69}, {0x81, 0x81}, {0xA0, 0xA3}, {0xA9, 0xA9},
    {0xB8, 0xBF}, {0xC2, 0xC2}, {0xC7, 0xC7}, {0xCA, 0xCA}, {0xE8, 0xE9}};
constexpr OpcodeRange kThreeImmediates[] = {{0xC8, 0xC8}};
constexpr OpcodeRange kFourImmediates[] = {{0x9A, 0x9A}, {0xEA, 0xEA}};

template <std::size_t N>
constexpr bool InRanges(const OpcodeRange (&ranges)[N], std::uint8_t opcode) {
  for (const OpcodeRange& range : ranges) {
    if (opcode >= range.first && opcode <= range.last) return true;
  }
  return false;
}

constexpr std::array<InstructionShape, 256> BuildShapes() {
  std::array<InstructionShape, 256> shapes{};
  for (unsigned op = 0; op < 256; ++op) {
    const auto opcode = static_cast<std::uint8_t>(op);
    InstructionShape& shape = shapes[op];
    shape.TakesModrm = InRanges(kTakesModrm, opcode);
    if (InRanges(kOneImmediate, opcode)) shape.ImmediateBytes = 1;
    if (InRanges(kTwoImmediates, opcode)) shape.ImmediateBytes = 2;
    if (InRanges(kThreeImmediates, opcode)) shape.ImmediateBytes = 3;
    if (InRanges(kFourImmediates, opcode)) shape.ImmediateBytes = 4;
  }
  return shapes;
}

constexpr std::array<InstructionShape, 256> kShapes = BuildShapes();

constexpr std::uint8_t kJumpIfNotZero = 0x75;
constexpr std::uint8_t kEnterOpcode = 0xC8;

bool IsLoad(std::uint8_t opcode) { return opcode == 0x8B || opcode == 0xD3; }

}  // namespace

InstructionShape ShapeOf(std::uint8_t opcode) { return kShapes[opcode]; }

std::uint32_t InstructionLength(InstructionShape shape, std::uint8_t modrm) {
  std::uint32_t length = 1u + shape.ImmediateBytes;
  if (!shape.TakesModrm) return length;
  const unsigned mode = modrm >> 6;
  const unsigned rm = modrm & 7;
  std::uint32_t displacement = 0;
  if (mode == 0 && rm == 6) displacement = 2;
  if (mode == 1) displacement = 1;
  if (mode == 2) displacement = 2;
  return length + 1 + displacement;
}

bool DecryptorLoopCheck(MatchInput& input) {
  const auto has = [&](std::uint32_t at, std::uint32_t count) {
    return std::uint64_t{at} + count <= input.Size;
  };
  std::uint32_t q = input.Position;
  // o, m and k are 8-bit counters by design; o never passes 246 here.
  std::uint8_t walked = 0;  // o
  std::uint8_t mark = 0;    // m
  std::uint8_t loads = 0;   // k
  bool haveOperand = false;
  std::uint8_t operand[3] = {};  // R: bytes 1-3 of the last key instruction

  // Walk instructions until the key is used.
  for (;;) {
    if (!has(q, 1)) return false;
    const std::uint8_t opcode = input.Bytes[q];
    const InstructionShape shape = ShapeOf(opcode);
    if (shape.TakesModrm && !has(q, 2)) return false;
    const std::uint32_t length = InstructionLength(shape, shape.TakesModrm ? input.Bytes[q + 1] : 0);
    if (opcode == kEnterOpcode) return false;
    if (IsLoad(opcode)) ++loads;
    if (length == 4) {
      if (!has(q, 4)) return false;
      const std::uint8_t* bytes = &input.Bytes[q + 1];
      bool keyUsed = false;
      if (opcode == 0x31) {
        mark = walked;
        if (loads < 5) return false;
        keyUsed = true;
      } else if (opcode == 0x89 || opcode == 0x87) {
        keyUsed = haveOperand && std::memcmp(bytes, operand, 3) == 0;
      } else if (opcode == 0x2B || opcode == 0x33 || opcode == 0x8B) {
        std::memcpy(operand, bytes, 3);
        haveOperand = true;
        mark = walked;
      }
      if (keyUsed) {
        q += 4;
        walked = static_cast<std::uint8_t>(walked + 4);
        break;
      }
    }
    q += length;
    walked = static_cast<std::uint8_t>(walked + length);
    if (walked > 240) return false;
  }

  // Look for the loop's jnz; the byte right after the key instruction is
  // passed over.
  for (;;) {
    if (walked > 132) return false;
    ++q;
    ++walked;
    if (!has(q, 1)) return false;
    const std::uint8_t opcode = input.Bytes[q];
    if (IsLoad(opcode)) ++loads;
    if (opcode != kJumpIfNotZero) continue;
    if (!has(q, 2)) return false;
    const auto target = static_cast<std::uint8_t>(input.Bytes[q + 1] + walked);
    if (static_cast<std::int8_t>(target) > static_cast<std::int8_t>(mark)) continue;
    const bool passes = target <= 27 || (walked > 122 ? loads >= 8 : loads >= 4);
    if (!passes) return false;
    input.Position = q;
    return true;
  }
}

bool CipherPatternCheck(MatchInput& input) {
  const std::uint8_t* bytes = input.Bytes;
  for (std::uint64_t q = std::uint64_t{input.Position} + 1; q + 13 <= input.Size; ++q) {
    const auto b = [&](unsigned k) { return bytes[q + k]; };
    if (std::memcmp(&bytes[q + 4], &bytes[q + 8], 4) != 0) continue;
    bool passes;
    if (static_cast<std::uint8_t>(b(1) ^ b(5) ^ 0x90) == 0xBF) {
      passes = static_cast<std::uint8_t>(b(2) ^ b(4) ^ 0x90) == 0xA1 &&
               static_cast<std::uint8_t>(b(3) ^ b(5) ^ 0x90) == 0x15;
    } else {
      passes = static_cast<std::uint8_t>(b(1) - (b(5) - 0x90)) == 0xBF &&
               static_cast<std::uint8_t>(b(2) - (b(4) - 0x90)) == 0xA1 &&
               static_cast<std::uint8_t>(b(3) - (b(5) - 0x90)) == 0x15;
    }
    if (passes) {
      input.Position = static_cast<std::uint32_t>(q);
      return true;
    }
  }
  return false;
}

}  // namespace kv
