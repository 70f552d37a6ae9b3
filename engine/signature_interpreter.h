#pragma once
// One program signature tried at one position of the window.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/match_window.h"
#include "engine/search_memo.h"

namespace kv {

// Tries the signature at `signatureOffset` of the SignatureArea with the input
// at `position` of the window. On a match, returns the offset of the
// signature's NameRecord; a match whose NameRecord does not lie wholly in the
// area counts as no match.
//
// `memo` remembers, for one window, the tries of window searches that already
// failed: the searched element or the rest of the signature after it failed at
// that place. Whether it fails there does not depend on where the try began, so
// a match operation shares one memo across all its tries: nested searches then
// cost their tries added, not multiplied. Without
// one, each try keeps its own. A failure that came only from the try running
// out of steps is never remembered: it says nothing about the place, and a
// later try with steps to spare must still find a match there.

// Elements one try may evaluate before it gives up and fails. Real signatures
// stay far below it; the parameter lets tests reach it with a small signature.
inline constexpr std::uint32_t kSignatureStepBudget = 1u << 20;

std::optional<std::uint32_t> TrySignature(std::span<const std::uint8_t> area,
                                          const MatchWindow& window,
                                          std::uint32_t signatureOffset, std::uint32_t position,
                                          SearchMemo* memo = nullptr,
                                          std::uint32_t stepBudget = kSignatureStepBudget);

}  // namespace kv
