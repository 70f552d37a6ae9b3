#pragma once
// One program signature tried at one position of the window.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/match_window.h"

namespace kv {

// Tries the signature at `signatureOffset` of the SignatureArea with the input
// at `position` of the window. On a match, returns the offset of the
// signature's NameRecord; a match whose NameRecord does not lie wholly in the
// area counts as no match.
std::optional<std::uint32_t> TrySignature(std::span<const std::uint8_t> area,
                                          const MatchWindow& window,
                                          std::uint32_t signatureOffset, std::uint32_t position);

}  // namespace kv
