#pragma once
// What the resident scanner last found in a file, keyed by the inode and
// kept only while the file is unchanged (its change time and size the same).
// The in-kernel ignore marks make most cached opens cost nothing; this cache
// answers the rest (an infected file opened again, a daemon told not to use
// ignore marks) without scanning again. Shared by every thread.

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kv {

struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t ChangeSeconds = 0;
  std::int64_t ChangeNanoseconds = 0;
  std::int64_t ModifySeconds = 0;
  std::int64_t ModifyNanoseconds = 0;
  std::uint64_t Size = 0;
  static FileIdentity Of(const struct stat& status);
};

struct Verdict {
  bool Infected = false;
  std::string Signature;  // when infected
};

class VerdictCache {
 public:
  // When the cache holds this many files it starts afresh: a bound, not a policy.
  static constexpr std::size_t kMaxEntries = 1 << 20;

  std::optional<Verdict> Find(const FileIdentity& file) const;
  void Keep(const FileIdentity& file, Verdict verdict);
  void Forget(std::uint64_t device, std::uint64_t inode);
  void Clear();

 private:
  struct Entry {
    FileIdentity File;
    Verdict Said;
  };
  struct KeyHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& key) const {
      return std::hash<std::uint64_t>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, Entry, KeyHash> entries_;
};

}  // namespace kv
