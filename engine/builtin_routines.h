#pragma once
// The two routines a signature can call by number. Each starts at the input
// position, reads only bytes that are in the input, and on a pass moves the
// input to where the signature goes on.

#include <cstdint>

#include "engine/match_input.h"

namespace kv {

// Routine 0: looks for a decryptor loop by walking 16-bit x86 instructions
// from the input; on a pass the input stands on the closing 75 (jnz) byte.
bool DecryptorLoopCheck(MatchInput& input);

// Routine 1: looks, after the input position, for a 14-byte cipher pattern;
// on a pass the input stands on it and the signature has matched.
bool CipherPatternCheck(MatchInput& input);

// How the decryptor walk measures a 16-bit x86 instruction: whether a ModR/M
// byte follows the opcode and how many immediate bytes come after that.
// Opcodes the tables do not name (prefixes and 0F included) are one byte long.
struct InstructionShape {
  bool TakesModrm = false;
  std::uint8_t ImmediateBytes = 0;
};
InstructionShape ShapeOf(std::uint8_t opcode);
// 1 + immediates, + 1 + displacement when a ModR/M byte is taken.
std::uint32_t InstructionLength(InstructionShape shape, std::uint8_t modrm);

}  // namespace kv
