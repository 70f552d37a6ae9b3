// Measures the imported set where its size shows:
//
//   imported_bench load FOLDER [RUNS]
//     builds a set of 6.6 million random whole-file MD5 hashes and 2.1 million
//     others (section MD5s, SHA-1 and SHA-256 file hashes, allowed hashes, a
//     few thousand bodies), writes it into FOLDER, then times Load (median of
//     RUNS) and a hash lookup; prints the builder's peak memory.
//   imported_bench hashing FOLDER [RUNS]
//     CheckImportedFile over a 256 MiB file whose size the set lists, against
//     libcrypto's MD5 over the same bytes read the same way (medians).

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "imported/check/imported_check.h"
#include "imported/set/imported_set.h"
#include "imported/set/imported_set_builder.h"
#include "platform/files/file_reads.h"

namespace {

using namespace kv;
using Clock = std::chrono::steady_clock;

// Seconds elapsed since a point on the steady clock.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The middle value of a sorted copy; with an even count, the upper middle one, so the default 101
// runs give a true median.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The peak resident set that getrusage reports in ru_maxrss; the callers print it divided by 1024
// as MB.
long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Random bytes of the given length, used as a digest: 16 for MD5, 20 for SHA-1, 32 for SHA-256.
std::vector<std::uint8_t> RandomDigest(std::mt19937_64& random, std::size_t length) {
  std::vector<std::uint8_t> digest(length);
  for (auto& byte : digest) byte = static_cast<std::uint8_t>(random());
  return digest;
}

// Returns the loaded set, or prints Load's problem text and ends the whole process with status 1.
std::unique_ptr<ImportedSet> LoadOrDie(const std::string& path) {
  std::error_code error;
  std::string problem;
  auto set = ImportedSet::Load(path, error, problem);
  if (!set) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), problem.c_str());
    std::exit(1);
  }
  return set;
}

// Builds and writes the set, times repeated Loads, a found lookup and the check of a small file,
// then prints the counts; a failed write or lookup returns 1.
int Load(const std::string& folder, int runs) {
  std::mt19937_64 random(11);
  // File sizes are uniform from 64 bytes to 8 MiB (8388608).
  std::uniform_int_distribution<std::uint64_t> sizes(64, 8u << 20);
  std::vector<std::uint8_t> probe;
  std::uint64_t probeSize = 0;
  const auto buildStart = Clock::now();
  {
    // The builder lives in this block, so its memory is released before any Load is timed; the
    // peak RSS printed here is the builder's high-water mark.
    ImportedSetBuilder builder;
    for (int i = 0; i < 6'600'000; ++i) {
      const auto digest = RandomDigest(random, 16);
      const std::uint64_t size = sizes(random);
      // ClamAV's names end in the signature's own number: each is new.
      builder.AddFileHash(DigestType::Md5, digest, size, "Win.Trojan.Agent-" + std::to_string(1'000'000 + i) + "-0", 1);
      // Entry 4,000,000, partway through the MD5 file hashes, is kept as the probe the lookups
      // must find.
      if (i == 4'000'000) {
        probe = digest;
        probeSize = size;
      }
    }
    for (int i = 0; i < 1'500'000; ++i)
      builder.AddSectionHash(DigestType::Md5, RandomDigest(random, 16), sizes(random) / 16,
                             "Win.Malware.Section-" + std::to_string(i) + "-0", 2);
    for (int i = 0; i < 300'000; ++i)
      builder.AddFileHash(DigestType::Sha256, RandomDigest(random, 32), sizes(random),
                          "Win.Trojan.Sha-" + std::to_string(i) + "-0", 3);
    for (int i = 0; i < 200'000; ++i)
      builder.AddFileHash(DigestType::Sha1, RandomDigest(random, 20), sizes(random), "Doc.Sha1-" + std::to_string(i), 3);
    for (int i = 0; i < 90'000; ++i) builder.AddAllowedHash(DigestType::Md5, RandomDigest(random, 16), sizes(random));
    for (int i = 0; i < 10'000; ++i) {
      BodySignature body;
      // The anchor cycles through the first three enumerators by index; EndOfFile gets offset 64
      // and no shift, the others offset 0 and shift 32. Each body is 8 bytes, a gap of up to 16,
      // and the same 8 bytes again.
      body.anchor = static_cast<BodyAnchor>(i % 3);
      body.offset = body.anchor == BodyAnchor::EndOfFile ? 64 : 0;
      body.shift = body.anchor == BodyAnchor::EndOfFile ? 0 : 32;
      BodyElement bytes;
      bytes.values = RandomDigest(random, 8);
      BodyElement gap;
      gap.kind = BodyElement::Kind::Gap;
      gap.maxGap = 16;
      body.elements = {bytes, gap, bytes};
      builder.AddBody(body, "Win.Body-" + std::to_string(i), 4);
    }
    std::printf("added 8,700,000 hashes and 10,000 bodies in %.1f s; peak RSS %ld MB\n", Seconds(buildStart),
                PeakRssKb() / 1024);
    const auto writeStart = Clock::now();
    const auto result = builder.Write(folder);
    if (result.error) {
      std::fprintf(stderr, "write failed: %s\n", result.error.message().c_str());
      return 1;
    }
    std::printf("Write: %.2f s; peak RSS %ld MB\n", Seconds(writeStart), PeakRssKb() / 1024);
  }
  const std::string path = folder + "/" + std::string(kImportedSetFileName);
  OpenedFile opened = OpenForReading(path);
  std::printf("file: %.0f MB\n", static_cast<double>(opened.Size) / 1e6);

  std::vector<double> loads;
  // Every run loads a fresh set, dropped at the end of the iteration; times are in milliseconds.
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    auto set = LoadOrDie(path);
    loads.push_back(Seconds(start) * 1e3);
  }
  std::printf("Load: median %.3f ms over %d runs (max %.3f ms)\n", Median(loads), runs,
              *std::max_element(loads.begin(), loads.end()));

  auto set = LoadOrDie(path);
  std::vector<double> lookups;
  // Both calls are timed together in microseconds; the first run is printed apart from the median.
  // FileDigestTypes is asked about probeSize + 1, a size next to a listed one.
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    const auto name = set->FindFileHash(DigestType::Md5, probeSize, probe);
    const auto types = set->FileDigestTypes(probeSize + 1);
    lookups.push_back(Seconds(start) * 1e6);
    // A missed probe, or 0xFF from FileDigestTypes, ends the program with status 1.
    if (name.empty() || types == 0xFF) return 1;
  }
  std::printf("first lookup after Load: %.1f us; lookup (found) + types of a size: median %.2f us\n", lookups.front(),
              Median(lookups));
  // The check of one small file: the size's hash types, the head, tail and
  // body keys (and, when its size is listed, the hashing of 64 KiB).
  {
    const std::string small = folder + "/small.bin";
    // 65536 random bytes; whether that size is among the random listed sizes is printed with the
    // result.
    std::vector<std::uint8_t> bytes(65536);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const int fd = ::open(small.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
    ::close(fd);
    OpenedFile file = OpenForReading(small);
    ImportedScratch scratch;
    std::vector<double> checks;
    // One scratch is reused across the 1000 checks, and each verdict is dropped; only the time
    // counts.
    for (int run = 0; run < 1000; ++run) {
      const auto start = Clock::now();
      (void)CheckImportedFile(*set, file.File.Get(), file.Size, scratch);
      checks.push_back(Seconds(start) * 1e6);
    }
    std::printf("CheckImportedFile of a 64 KiB file (size listed: %s): median %.1f us over 1000\n",
                set->FileDigestTypes(file.Size) != 0 ? "yes" : "no", Median(checks));
    ::unlink(small.c_str());
  }
  std::printf("counts: %llu file, %llu section, %llu allowed, %llu bodies\n",
              static_cast<unsigned long long>(set->Counts().fileHashes),
              static_cast<unsigned long long>(set->Counts().sectionHashes),
              static_cast<unsigned long long>(set->Counts().allowedHashes),
              static_cast<unsigned long long>(set->Counts().bodies));
  return 0;
}

// Writes a 256 MiB random file, builds a one-entry set listing that size, and compares
// CheckImportedFile's speed with libcrypto MD5 alone over the same file.
int Hashing(const std::string& folder, int runs) {
  // 256 << 20 = 268435456 bytes, written as 256 blocks of 1 MiB.
  constexpr std::uint64_t kSize = 256u << 20;
  const std::string file = folder + "/big.bin";
  {
    std::vector<std::uint8_t> block(1 << 20);
    std::mt19937_64 random(5);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uint64_t at = 0; at < kSize; at += block.size()) {
      for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
    }
    ::close(fd);
  }
  {
    // The size is listed, under a digest that is not the file's: every byte is hashed, nothing found.
    ImportedSetBuilder builder;
    // Sixteen 0x42 bytes under the file's exact size: the size matches, so the check hashes every
    // byte, and a name found for it ends the program with status 1.
    const std::vector<std::uint8_t> other(16, 0x42);
    builder.AddFileHash(DigestType::Md5, other, kSize, "Listed.Size", 1);
    if (builder.Write(folder).error) return 1;
  }
  auto set = LoadOrDie(folder + "/" + std::string(kImportedSetFileName));
  OpenedFile opened = OpenForReading(file);
  ImportedScratch scratch;
  std::vector<std::uint8_t> chunk(256 * 1024);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::vector<double> checks, raws;
  for (int run = 0; run < runs; ++run) {
    auto start = Clock::now();
    const ImportedVerdict verdict = CheckImportedFile(*set, opened.File.Get(), opened.Size, scratch);
    checks.push_back(Seconds(start));
    if (!verdict.name.empty() || verdict.readError) return 1;

    start = Clock::now();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    // The same file in 256 KiB pieces through pread at explicit offsets, 1024 of them; the
    // resulting digest is not compared with anything.
    for (std::uint64_t at = 0; at < kSize; at += chunk.size()) {
      if (::pread(opened.File.Get(), chunk.data(), chunk.size(), static_cast<off_t>(at)) <= 0) return 1;
      EVP_DigestUpdate(context, chunk.data(), chunk.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    raws.push_back(Seconds(start));
  }
  EVP_MD_CTX_free(context);
  // Speeds in MB/s of 10^6 bytes from the median times; a ratio of 1.00x means the check ran as
  // fast as MD5 alone.
  const double check = static_cast<double>(kSize) / 1e6 / Median(checks);
  const double raw = static_cast<double>(kSize) / 1e6 / Median(raws);
  std::printf("256 MiB, size listed, medians of %d: CheckImportedFile %.0f MB/s, libcrypto MD5 alone %.0f MB/s: %.2fx\n",
              runs, check, raw, check / raw);
  ::unlink(file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s load|hashing FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  // A RUNS argument is raised to at least 1, so "0", or text atoi reads as 0, gives one run;
  // without it, load uses 101 runs and hashing 5.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 0;
  if (mode == "load") return Load(argv[2], runs > 0 ? runs : 101);
  if (mode == "hashing") return Hashing(argv[2], runs > 0 ? runs : 5);
  std::fprintf(stderr, "unknown mode %s\n", argv[1]);
  return 2;
}
