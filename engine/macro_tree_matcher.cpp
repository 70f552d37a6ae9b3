// Walking the macro tree.
//
// "tbl02.dir" gives, for the first byte of the input, where its tree starts in
// "tbl02" (65535: none). Node by first byte:
//   0       branch: k keys in ascending order, then k 2-byte offsets; the child
//           of key j lies at offset j's own place plus its value
//   1       leaf: a 2-byte offset of the name in "tbl02.nam" follows
//   2-255   run of 255 - t bytes that must follow in the input
// Children lie after their parents, so every walk ends. A node, key, offset or
// input byte outside its block ends the walk from that position.

#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/little_endian.h"
#include "engine/signature_matcher.h"

namespace kv {

namespace {

constexpr std::uint8_t kBranchNode = 0;
constexpr std::uint8_t kLeafNode = 1;

// The binary search as the tree was built for: key i (1-based) at byte i + 1
// of the node. The size is taken modulo 256, so a branch of 255 keys starts
// with nothing to halve and never finds a key.
std::optional<std::uint32_t> FindKey(const std::uint8_t* keys, std::uint32_t keyCount,
                                     std::uint8_t byte) {
  std::uint32_t first = 0;
  std::uint32_t size = keyCount + 1;
  for (;;) {
    const std::uint32_t half = (size % 256) / 2;
    if (half == 0) return std::nullopt;
    size -= half;
    const std::uint8_t key = keys[first + half - 1];
    if (byte == key) return first + half;
    if (byte < key) {
      size = half;
    } else {
      first += half;
    }
  }
}

class TreeWalk {
 public:
  TreeWalk(std::span<const std::uint8_t> tree, const MatchWindow& window)
      : tree_(tree), window_(window) {}

  // Walks from `node` with the input at `input`; returns the place of the
  // leaf's name offset when the walk reaches a leaf.
  std::optional<std::uint32_t> Walk(std::uint32_t node, std::uint32_t input) const {
    for (;;) {
      if (!TreeHas(node, 1)) return std::nullopt;
      const std::uint8_t type = tree_[node];
      if (type == kLeafNode) {
        if (!TreeHas(node + 1, 2)) return std::nullopt;
        return node + 1;
      }
      if (type == kBranchNode) {
        if (!TreeHas(node + 1, 1) || !InputHas(input, 1)) return std::nullopt;
        const std::uint32_t keyCount = tree_[node + 1];
        if (!TreeHas(node + 2, keyCount)) return std::nullopt;
        const auto key = FindKey(&tree_[node + 2], keyCount, window_.Buffer[input]);
        if (!key) return std::nullopt;
        const std::uint64_t offsetAt = std::uint64_t{node} + 2 + keyCount + 2 * (*key - 1);
        if (!TreeHas(offsetAt, 2)) return std::nullopt;
        node = static_cast<std::uint32_t>(offsetAt + ReadLe16(&tree_[offsetAt]));
        ++input;
        continue;
      }
      const std::uint32_t runLength = 255u - type;
      if (!TreeHas(node + 1, runLength) || !InputHas(input, runLength) ||
          std::memcmp(&tree_[node + 1], &window_.Buffer[input], runLength) != 0) {
        return std::nullopt;
      }
      node += 1 + runLength;
      input += runLength;
    }
  }

 private:
  bool TreeHas(std::uint64_t at, std::uint64_t count) const { return at + count <= tree_.size(); }
  bool InputHas(std::uint64_t at, std::uint64_t count) const { return at + count <= window_.Count; }

  std::span<const std::uint8_t> tree_;
  const MatchWindow& window_;
};

}  // namespace

void MatchMacroTree(const SignatureDatabase& database, const MatchWindow& window, HitList& hits) {
  hits.Clear();
  if (window.Buffer == nullptr) return;
  const TreeWalk walk(database.MacroTree(), window);
  for (std::uint32_t position = 0; position < window.Count && !hits.IsFull(); ++position) {
    const std::uint32_t start = database.MacroTreeStart(window.Buffer[position]);
    if (start == SignatureDatabase::kNoMacroTree) continue;
    if (const auto nameOffsetAt = walk.Walk(start, position + 1)) hits.Add(*nameOffsetAt);
  }
}

}  // namespace kv
