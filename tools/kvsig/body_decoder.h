// Reads a signature back from a restored Matrix.DLL image into body tokens,
// the way the matcher reads it. Every read is checked against the image.
#pragma once

#include "tools/kvsig/signature_body.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::sig {

struct DecodedSignature {
  Body body;  // normalised
  std::string name;  // as the scanner reports it
};

// Throws Refusal for a signature that runs past the image or holds what the
// source form cannot express (an embedded routine, an unknown routine, an
// empty run, elements in an order the compiler refuses, a name that is no
// source name).
DecodedSignature DecodeSignature(const std::vector<std::uint8_t>& image, std::size_t offset);

}  // namespace kv::sig
