/*
 * Interns names into one byte arena, each entry a two-byte little-endian length followed by the
 * bytes, and gives the entry's offset as the name's number. An open-addressing table maps names to
 * their entries so each name is stored once. The table holds offset plus one, is hashed with
 * std::hash, is probed linearly and doubles once it is more than three quarters full. Find only
 * looks names up, and DropIndex frees the table while the bytes stay readable.
 */
#include "imported/set/name_arena.h"

#include <functional>
#include <stdexcept>

namespace kv {

// Table sizes stay powers of two, so masking with size minus one replaces a modulo.
NameArena::NameArena() : slots_(1024, 0) {}

std::string_view NameArena::At(std::uint32_t number) const {
  // Example: bytes 0x05, 0x01 at the number give length 5 + (1 << 8) = 261.
  const std::size_t length = bytes_[number] | (std::size_t{bytes_[number + 1]} << 8);
  return {reinterpret_cast<const char*>(bytes_.Data() + number + 2), length};
}

std::size_t NameArena::SlotOf(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(name) & mask;
  while (slots_[slot] != 0 && At(slots_[slot] - 1) != name) slot = (slot + 1) & mask;
  return slot;
}

void NameArena::Grow() {
  // The doubled vector is allocated first and then swapped in, so slots_ becomes the new empty
  // table and old keeps the entries to reinsert. Entries are already unique, so they are placed
  // without comparing names.
  std::vector<std::uint32_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t entry : old) {
    if (entry == 0) continue;
    std::size_t slot = std::hash<std::string_view>{}(At(entry - 1)) & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

std::uint32_t NameArena::Intern(std::string_view name) {
  if (slots_.empty()) slots_.assign(1024, 0);
  // The name is cut before the look-up, so two names that share their first kMaxNameLength bytes
  // get the same number.
  name = name.substr(0, kMaxNameLength);
  const std::size_t slot = SlotOf(name);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  // Numbers are u32 offsets: more than 4 GiB of names is no database.
  if (bytes_.Size() + name.size() + 2 >= UINT32_MAX) throw std::length_error("too many names");
  const auto number = static_cast<std::uint32_t>(bytes_.Size());
  const std::uint8_t length[2] = {static_cast<std::uint8_t>(name.size()), static_cast<std::uint8_t>(name.size() >> 8)};
  bytes_.Append(length, 2);
  bytes_.Append(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  slots_[slot] = number + 1;
  // Example: with 1024 slots, the 769th name gives 769 * 4 = 3076 > 3072, and the table doubles to
  // 2048.
  if (++used_ * 4 > slots_.size() * 3) Grow();
  return number;
}

std::optional<std::uint32_t> NameArena::Find(std::string_view name) const {
  name = name.substr(0, kMaxNameLength);
  if (slots_.empty()) return std::nullopt;
  const std::size_t slot = SlotOf(name);
  if (slots_[slot] == 0) return std::nullopt;
  return slots_[slot] - 1;
}

void NameArena::DropIndex() {
  slots_ = {};
  used_ = 0;
}

}  // namespace kv
