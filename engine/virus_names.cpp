// Names of found viruses.
//
// A program signature is followed by its NameRecord: a byte not read, the name
// length n, then n scrambled characters. Unscrambling subtracts n from every
// character, then XORs each character with its (already unscrambled)
// successor, from the back; a leading ";" or "}" is dropped.
//
// A macro signature's leaf is followed by a 2-byte offset into "tbl02.nam",
// where each name is a length byte and that many plain characters.

#include <cstdint>

#include "engine/database_generation.h"
#include "engine/little_endian.h"
#include "engine/signature_database.h"

namespace kv {

void SignatureDatabase::DecodeVirusName(const HitList& hits) {
  currentVirusName_.clear();
  if (hits.HitCount() == 0) return;
  const std::size_t record = hits.Hit(0);
  // The matcher records only NameRecords that lie wholly in the area; the
  // check is repeated for a hit list that came from another database.
  const std::span<const std::uint8_t> area = SignatureArea();
  if (record + 2 > area.size()) return;
  const std::uint8_t length = area[record + 1];
  if (record + 2 + length > area.size()) return;

  std::string name(area.begin() + static_cast<std::ptrdiff_t>(record + 2),
                   area.begin() + static_cast<std::ptrdiff_t>(record + 2 + length));
  for (char& c : name) c = static_cast<char>(static_cast<std::uint8_t>(c) - length);
  for (std::size_t i = name.size(); i >= 2; --i) {
    name[i - 2] = static_cast<char>(name[i - 2] ^ name[i - 1]);
  }
  if (!name.empty() && (name.front() == ';' || name.front() == '}')) name.erase(0, 1);
  currentVirusName_ = std::move(name);
}

bool SignatureDatabase::OpenMacroNameFile(const std::string& folder) {
  macroNameFile_ = FileHandle::OpenForReading(folder + "tbl02.nam");
  ResetNameCache();
  // Read after the open: the same generation as the signatures' means no
  // upgrade began before the file was opened.
  if (blocks_ && macroNameFile_.IsOpen() && ReadDatabaseGeneration(folder) != blocks_->generation) {
    macroNameFile_.Close();
  }
  return macroNameFile_.IsOpen();
}

void SignatureDatabase::CloseMacroNameFile() {
  macroNameFile_.Close();
  ResetNameCache();
}

void SignatureDatabase::ReadMacroVirusName(const HitList& hits) {
  // The cached offset always belongs to the current name: whenever the name
  // is emptied, so is the cache.
  const auto forgetName = [this] {
    currentMacroVirusName_.clear();
    ResetNameCache();
  };
  if (hits.HitCount() == 0) return forgetName();
  const std::size_t at = hits.Hit(0);
  const std::span<const std::uint8_t> tree = MacroTree();
  if (at + 2 > tree.size()) return forgetName();
  const std::uint16_t nameOffset = ReadLe16(&tree[at]);
  if (nameOffset == nameCacheOffset_) return;

  nameCacheOffset_ = nameOffset;
  std::uint8_t length = 0;
  std::uint8_t text[255];
  const bool read = macroNameFile_.SeekTo(nameOffset) &&
                    macroNameFile_.Read(&length, 1).value_or(0) == 1 &&
                    macroNameFile_.Read(text, length).value_or(0) == length;
  if (!read) return forgetName();
  currentMacroVirusName_.assign(reinterpret_cast<const char*>(text), length);
}

}  // namespace kv
