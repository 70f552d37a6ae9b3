#pragma once
// MD5 and SHA-256 over data that arrives in pieces: a container's header
// checksum and its members' hashes, computed while the members stream past.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace kv::clamav {

class StreamDigest {
 public:
  enum class Algorithm { Md5, Sha256 };
  explicit StreamDigest(Algorithm algorithm);
  ~StreamDigest();
  StreamDigest(const StreamDigest&) = delete;
  StreamDigest& operator=(const StreamDigest&) = delete;

  void Add(std::span<const std::uint8_t> bytes);
  // The digest in lower-case hex; the object starts over afterwards.
  std::string FinishHex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  Algorithm algorithm_;
};

}  // namespace kv::clamav
