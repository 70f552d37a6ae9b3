// Encodes the body of a program or entry signature into the bytes the matcher
// walks (without the name record).
#pragma once

#include "tools/kvsig/signature_body.h"

#include <cstdint>
#include <vector>

namespace kv::sig {

// A body that is one literal of up to 255 bytes takes the plain form (1, n,
// bytes); any other body takes the element form, whose first byte L is the
// index of the signature's last byte. Throws Refusal for what cannot be
// encoded or would not mean what it says.
std::vector<std::uint8_t> EncodeBody(const Body& body);

// Throws Refusal for a normalised body whose order the source form does not
// allow (nothing compared, a window search not followed by a searched
// element, anything after %cipher). The printer checks a decoded body with
// it too, so that it never prints a source the compiler refuses.
void CheckBodyOrder(const Body& body);

}  // namespace kv::sig
