#include "tools/kvsig/macro_tree.h"

#include "tools/kvsig/database_format.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace kv::sig {
namespace {

using namespace format;
using Bytes = std::vector<std::uint8_t>;

std::string Where(const SourceSignature& s) { return s.fileName + ":" + std::to_string(s.line); }

CompileError At(const SourceSignature& s, const std::string& reason) {
  return CompileError(s.fileName, s.line, reason);
}

bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
  return prefix.size() <= bytes.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

struct ByBytes {
  bool operator()(const SourceSignature* a, const SourceSignature* b) const {
    return std::lexicographical_compare(a->macro.begin(), a->macro.end(), b->macro.begin(), b->macro.end());
  }
};

// Taken in source order, so the first line that conflicts with an earlier one
// is the one refused. In a sorted set free of prefixes, a signature that is a
// prefix of the new one is its predecessor, and one that the new one is a
// prefix of is its successor.
void CheckPrefixes(const std::vector<const SourceSignature*>& inSourceOrder) {
  std::set<const SourceSignature*, ByBytes> seen;
  for (const SourceSignature* s : inSourceOrder) {
    auto next = seen.lower_bound(s);
    if (next != seen.end() && StartsWith((*next)->macro, s->macro)) {
      if ((*next)->macro.size() == s->macro.size()) {
        throw At(*s, "duplicate of the macro signature at " + Where(**next));
      }
      throw At(*s, "macro signature is a prefix of the one at " + Where(**next));
    }
    if (next != seen.begin() && StartsWith(s->macro, (*std::prev(next))->macro)) {
      throw At(*s, "macro signature starts with the whole one at " + Where(**std::prev(next)));
    }
    seen.insert(s);
  }
}

// One name a text, in the order of the sorted signatures.
std::map<std::string, std::size_t> WriteNames(const std::vector<const SourceSignature*>& sorted,
                                              Bytes& names) {
  std::map<std::string, std::size_t> offsets;
  for (const SourceSignature* s : sorted) {
    if (offsets.contains(s->name)) continue;
    if (names.size() > kMaxOffset) throw At(*s, "tbl02.nam: name offset past 65535");
    offsets[s->name] = names.size();
    names.push_back(static_cast<std::uint8_t>(s->name.size()));
    names.insert(names.end(), s->name.begin(), s->name.end());
  }
  return offsets;
}

// A node of the tree: the signatures sorted[first, last) that share their
// first depth bytes, and where its parent branch keeps the offset to it.
struct PendingNode {
  std::size_t first, last, depth;
  std::size_t offsetAt;  // 0: no parent branch (the root, reached from tbl02.dir)
};

class TreeWriter {
 public:
  TreeWriter(const std::vector<const SourceSignature*>& sorted,
             const std::map<std::string, std::size_t>& nameOffsets, Bytes& tree)
      : sorted_(sorted), nameOffsets_(nameOffsets), tree_(tree) {}

  // Writes the tree of sorted[first, last), which share their first byte, and
  // returns where it starts. Iterative, so deep trees cannot exhaust the stack.
  std::size_t Write(std::size_t first, std::size_t last) {
    const std::size_t root = tree_.size();
    std::vector<PendingNode> pending{{first, last, 1, 0}};
    while (!pending.empty()) {
      PendingNode node = pending.back();
      pending.pop_back();
      if (node.offsetAt != 0) {
        std::size_t distance = tree_.size() - node.offsetAt;
        if (distance > kMaxOffset) throw At(*sorted_[node.first], "macro tree offset past 65535");
        PutWord(tree_, node.offsetAt, distance);
      }
      WriteNode(node, pending);
    }
    return root;
  }

 private:
  const Bytes& Sig(std::size_t i) const { return sorted_[i]->macro; }

  void WriteNode(PendingNode node, std::vector<PendingNode>& pending) {
    // The shared stretch: for a sorted range, what the first and the last share.
    const Bytes& low = Sig(node.first);
    const Bytes& high = Sig(node.last - 1);
    std::size_t shared = node.depth;
    while (shared < low.size() && shared < high.size() && low[shared] == high[shared]) ++shared;
    WriteRun(low, node.depth, shared);

    if (node.last - node.first == 1 && shared == low.size()) {
      tree_.push_back(kLeafNode);
      AppendWord(tree_, nameOffsets_.at(sorted_[node.first]->name));
      return;
    }

    // Signatures part at byte `shared`; no signature ends here (prefixes
    // were refused), so every one of them has that byte.
    std::vector<std::size_t> starts;
    for (std::size_t i = node.first; i < node.last; ++i) {
      if (i == node.first || Sig(i)[shared] != Sig(i - 1)[shared]) starts.push_back(i);
    }
    if (starts.size() > kMaxBranchKeys) {
      throw At(*sorted_[node.first], "macro tree branch of " + std::to_string(starts.size()) +
                                         " keys, at most 254");
    }
    tree_.push_back(kBranchNode);
    tree_.push_back(static_cast<std::uint8_t>(starts.size()));
    for (std::size_t start : starts) tree_.push_back(Sig(start)[shared]);
    const std::size_t offsets = tree_.size();
    tree_.resize(tree_.size() + 2 * starts.size());
    // Pushed last to first so the children are written in key order.
    for (std::size_t j = starts.size(); j-- > 0;) {
      std::size_t end = j + 1 < starts.size() ? starts[j + 1] : node.last;
      pending.push_back({starts[j], end, shared + 1, offsets + 2 * j});
    }
  }

  void WriteRun(const Bytes& bytes, std::size_t from, std::size_t to) {
    while (from < to) {
      std::size_t length = std::min(kMaxRun, to - from);
      tree_.push_back(static_cast<std::uint8_t>(255 - length));
      tree_.insert(tree_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(from + length));
      from += length;
    }
  }

  const std::vector<const SourceSignature*>& sorted_;
  const std::map<std::string, std::size_t>& nameOffsets_;
  Bytes& tree_;
};

}  // namespace

MacroTreeFiles BuildMacroTree(const std::vector<SourceSignature>& signatures) {
  std::vector<const SourceSignature*> sorted;
  for (const SourceSignature& s : signatures) {
    if (s.kind == SignatureKind::Macro) sorted.push_back(&s);
  }
  CheckPrefixes(sorted);
  std::sort(sorted.begin(), sorted.end(), ByBytes());

  MacroTreeFiles files;
  std::map<std::string, std::size_t> nameOffsets = WriteNames(sorted, files.names);
  files.directory.assign(2 * kDirectoryEntries, 0xFF);
  TreeWriter writer(sorted, nameOffsets, files.tree);
  for (std::size_t first = 0; first < sorted.size();) {
    std::size_t last = first + 1;
    while (last < sorted.size() && sorted[last]->macro[0] == sorted[first]->macro[0]) ++last;
    std::size_t root = writer.Write(first, last);
    if (root >= kNoTree) throw At(*sorted[first], "macro tree root past offset 65534");
    PutWord(files.directory, 2 * sorted[first]->macro[0], root);
    first = last;
  }
  return files;
}

}  // namespace kv::sig
