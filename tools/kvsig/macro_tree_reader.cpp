#include "tools/kvsig/macro_tree_reader.h"

#include "tools/kvsig/database_format.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/virus_name.h"

namespace kv::sig {
namespace {

using namespace format;

// A tree written by the compiler is walked node by node once; a foreign one
// may share nodes between many paths, so the walk has a budget (one unit a
// node and a run byte).
constexpr std::size_t kWorkBudget = 64'000'000;

std::uint8_t At(const std::vector<std::uint8_t>& file, std::size_t at, const char* fileName) {
  if (at >= file.size()) {
    throw Refusal(std::string(fileName) + ": offset " + std::to_string(at) + " past the end");
  }
  return file[at];
}

std::string ReadName(const std::vector<std::uint8_t>& names, std::size_t at) {
  const std::size_t n = At(names, at, kNamesFile);
  if (n > 0) At(names, at + n, kNamesFile);
  std::string name(names.begin() + static_cast<std::ptrdiff_t>(at + 1),
                   names.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
  if (std::string problem = NameProblem(name); !problem.empty()) {
    throw Refusal(std::string(kNamesFile) + ": name '" + name + "' at offset " +
                  std::to_string(at) + ": " + problem);
  }
  return name;
}

struct Visit {
  std::size_t node;
  std::size_t prefixLength;  // bytes of the path before this node
  std::uint8_t key;          // the byte that leads to this node
};

}  // namespace

std::vector<MacroSignatureText> ReadMacroTree(const std::vector<std::uint8_t>& directory,
                                              const std::vector<std::uint8_t>& tree,
                                              const std::vector<std::uint8_t>& names) {
  if (directory.size() < 2 * kDirectoryEntries) {
    throw Refusal(std::string(kTreeDirectoryFile) + ": shorter than 512 bytes");
  }
  std::vector<MacroSignatureText> signatures;
  std::size_t work = 0;
  auto spend = [&work](std::size_t units) {
    work += units;
    if (work > kWorkBudget) throw Refusal(std::string(kTreeFile) + ": too many paths to list");
  };
  for (std::size_t first = 0; first < kDirectoryEntries; ++first) {
    const std::size_t root = directory[2 * first] | (directory[2 * first + 1] << 8);
    if (root == kNoTree) continue;
    std::vector<std::uint8_t> path;
    std::vector<Visit> pending{{root, 0, static_cast<std::uint8_t>(first)}};
    while (!pending.empty()) {
      Visit visit = pending.back();
      pending.pop_back();
      spend(1);
      path.resize(visit.prefixLength);
      path.push_back(visit.key);

      std::size_t node = visit.node;
      std::uint8_t type = At(tree, node, kTreeFile);
      while (type >= 2) {  // runs, one after another
        const std::size_t length = 255u - type;
        spend(length + 1);
        for (std::size_t i = 1; i <= length; ++i) path.push_back(At(tree, node + i, kTreeFile));
        node += length + 1;
        type = At(tree, node, kTreeFile);
      }
      if (type == kLeafNode) {
        const std::size_t name = At(tree, node + 1, kTreeFile) | (At(tree, node + 2, kTreeFile) << 8);
        signatures.push_back({path, ReadName(names, name)});
        continue;
      }
      // A branch. 0 or 255 keys never lead further in the matcher.
      const std::size_t keys = At(tree, node + 1, kTreeFile);
      if (keys == 0 || keys == 255) continue;
      for (std::size_t j = keys; j-- > 0;) {  // last first, so keys come out ascending
        const std::uint8_t key = At(tree, node + 2 + j, kTreeFile);
        if (j > 0 && At(tree, node + 1 + j, kTreeFile) >= key) {
          throw Refusal(std::string(kTreeFile) + ": branch at offset " + std::to_string(node) +
                        " has keys out of order");
        }
        const std::size_t offsetAt = node + 2 + keys + 2 * j;
        const std::size_t child = offsetAt + (At(tree, offsetAt, kTreeFile) |
                                              (At(tree, offsetAt + 1, kTreeFile) << 8));
        pending.push_back({child, path.size(), key});
      }
    }
  }
  return signatures;
}

}  // namespace kv::sig
