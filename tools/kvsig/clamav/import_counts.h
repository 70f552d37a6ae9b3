#pragma once
// What an import read, took and left, per kind of file, printed as the table
// kvsig import ends with.

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kvsig/clamav/database_kind.h"
#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

struct KindCounts {
  std::uint64_t files = 0;
  std::uint64_t lines = 0;
  std::uint64_t imported = 0;
  std::uint64_t ignored = 0;     // left out by an .ign2 name
  std::uint64_t duplicates = 0;  // the same signature again
  std::array<std::uint64_t, kSkipReasonCount> skipped{};

  std::uint64_t Skipped() const;
};

class ImportCounts {
 public:
  ImportCounts();

  KindCounts& Of(std::uint16_t kind) { return kinds_.at(kind); }
  const KindCounts& Of(std::uint16_t kind) const { return kinds_.at(kind); }
  // The matcher's refusal texts, counted apart (a bounded number of texts).
  void AddRefusal(std::uint16_t kind, const std::string& text);
  void AddSource(std::string description) { sources_.push_back(std::move(description)); }

  // Signatures the set holds: imported less ignored and duplicates (allow-list
  // hashes and ignored names are no signatures).
  std::uint64_t SignaturesKept() const;

  void Print(std::ostream& out) const;

 private:
  std::vector<KindCounts> kinds_;
  std::map<std::pair<std::uint16_t, std::string>, std::uint64_t> refusals_;
  std::vector<std::string> sources_;
};

}  // namespace kv::clamav
