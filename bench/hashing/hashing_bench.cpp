// OpenSSL's libcrypto against Nettle on the same bytes, for the three hashes
// the imported set uses, fed in the 256 KiB chunks the file check reads. The
// faster library is the one the product links (imported/digest).
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Bytes per update call, 256 × 1024 = 262144; a last piece shorter than that takes the remainder,
// so 300000 bytes go in as 262144 and then 37856.
constexpr std::size_t kChunk = 256 * 1024;

// Nettle's functions share one shape (init, update with the length before the pointer, digest with
// a length), so this one template, given a context type, its three functions and the digest size,
// gives each Nettle hash the call shape that MedianMBps expects.
template <typename Context, void (*Init)(Context*), void (*Update)(Context*, std::size_t, const std::uint8_t*),
          void (*Digest)(Context*, std::size_t, std::uint8_t*), std::size_t kLength>
void NettleHash(const std::vector<std::uint8_t>& bytes, std::uint8_t* out) {
  Context context;
  Init(&context);
  for (std::size_t at = 0; at < bytes.size(); at += kChunk)
    Update(&context, std::min(kChunk, bytes.size() - at), bytes.data() + at);
  Digest(&context, kLength, out);
}

// The same chunked walk through libcrypto's EVP interface; the context is allocated and freed
// inside each call, so every timed run includes that cost.
void OpenSslHash(const EVP_MD* type, const std::vector<std::uint8_t>& bytes, std::uint8_t* out) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, type, nullptr);
  for (std::size_t at = 0; at < bytes.size(); at += kChunk)
    EVP_DigestUpdate(context, bytes.data() + at, std::min(kChunk, bytes.size() - at));
  unsigned length = 0;
  EVP_DigestFinal_ex(context, out, &length);
  EVP_MD_CTX_free(context);
}

// Times `runs` calls over the whole buffer and returns the median speed in MB/s of 10^6 bytes;
// with an even count the upper middle value is taken.
template <typename Hash>
double MedianMBps(const std::vector<std::uint8_t>& bytes, int runs, Hash hash) {
  std::vector<double> speeds;
  // 64 bytes holds any of the three digests, the largest being SHA-256's 32.
  std::uint8_t out[64];
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    hash(bytes, out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    speeds.push_back(static_cast<double>(bytes.size()) / 1e6 / took.count());
  }
  std::sort(speeds.begin(), speeds.end());
  return speeds[speeds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Size in MiB (default 256) and run count (default 5); 256 becomes 268435456 bytes after the
  // shift.
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::uint8_t> bytes(megabytes << 20);
  std::mt19937_64 random(7);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());

  using Md5 = md5_ctx;
  using Sha1 = sha1_ctx;
  using Sha256 = sha256_ctx;
  const struct {
    const char* name;
    double nettle;
    double openssl;
  } rows[] = {
      {"MD5", MedianMBps(bytes, runs, NettleHash<Md5, nettle_md5_init, nettle_md5_update, nettle_md5_digest, MD5_DIGEST_SIZE>),
       MedianMBps(bytes, runs, [](auto& b, auto* o) { OpenSslHash(EVP_md5(), b, o); })},
      {"SHA-1", MedianMBps(bytes, runs, NettleHash<Sha1, nettle_sha1_init, nettle_sha1_update, nettle_sha1_digest, SHA1_DIGEST_SIZE>),
       MedianMBps(bytes, runs, [](auto& b, auto* o) { OpenSslHash(EVP_sha1(), b, o); })},
      {"SHA-256",
       MedianMBps(bytes, runs, NettleHash<Sha256, nettle_sha256_init, nettle_sha256_update, nettle_sha256_digest, SHA256_DIGEST_SIZE>),
       MedianMBps(bytes, runs, [](auto& b, auto* o) { OpenSslHash(EVP_sha256(), b, o); })},
  };
  std::printf("%zu MiB in %zu KiB chunks, median of %d runs, MB/s (10^6 bytes)\n", megabytes, kChunk / 1024, runs);
  std::printf("%-8s %10s %10s %8s\n", "hash", "Nettle", "OpenSSL", "ratio");
  for (const auto& row : rows)
    std::printf("%-8s %10.0f %10.0f %7.2fx\n", row.name, row.nettle, row.openssl, row.openssl / row.nettle);
  return 0;
}
