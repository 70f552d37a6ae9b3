// decoder_bench: the raw DEFLATE decoders' speed on the deflated members of
// the archives in a folder, measured two ways for each decoder the build
// holds:
//   raw        the members' compressed bytes, read into memory first, decoded
//              straight through the decoder into one window of the reader's
//              size (32 KiB), as the reader drives it;
//   in reader  the same members through the real ZIP reader (ZipOpen,
//              ZipExtract with a hook that only counts), files read from the
//              page cache.
// libdeflate (a build with KV_INFLATE=libdeflate) decodes each member whole,
// raw into one buffer of its size and in the reader through its whole-member
// path.
// Each figure is decoded megabytes (10^6 bytes) per CPU second of this
// process, the median of RUNS runs (default 5) that take turns between the
// decoders; the wall-clock rate is shown beside it.
//
//   decoder_bench FOLDER [RUNS [CAP_MIB]]
//
// CAP_MIB sets the whole-member path's cap (default kZipWholeMemberCap), to
// choose it by measurement.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_reads.h"
#include "formats/zip/raw_inflater.h"
#include "formats/zip/zip_reader.h"

namespace {

namespace fs = std::filesystem;

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Timing {
  double Cpu = 0;
  double Wall = 0;
};

template <typename Work>
Timing Time(Work work) {
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double wall = Seconds(CLOCK_MONOTONIC);
  work();
  return {Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu, Seconds(CLOCK_MONOTONIC) - wall};
}

std::vector<fs::path> Archives(const fs::path& folder) {
  std::vector<fs::path> archives;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file() && item.path().extension() == ".zip") archives.push_back(item.path());
  }
  std::sort(archives.begin(), archives.end());
  return archives;
}

struct Member {
  std::vector<std::uint8_t> Bytes;  // compressed
  std::size_t DecodedSize = 0;
  const std::uint8_t* data() const { return Bytes.data(); }
  std::size_t size() const { return Bytes.size(); }
};

// The deflated members' compressed bytes, read through the reader's walk.
std::vector<Member> CompressedMembers(const std::vector<fs::path>& archives) {
  std::vector<Member> members;
  for (const fs::path& path : archives) {
    kv::ZipEntry entry;
    for (kv::ZipOpen(path, entry); entry.Status == kv::ZipStatus::Ok; kv::ZipNext(entry)) {
      if (entry.Local.Method != 8) continue;
      std::vector<std::uint8_t> bytes(entry.Central.CompressedSize);
      const std::size_t got = kv::ReadAt(entry.Archive.Get(), entry.DataPos, {bytes.data(), bytes.size()}).Count;
      bytes.resize(got);
      members.push_back({std::move(bytes), static_cast<std::size_t>(entry.Sizes.UncompressedSize)});
    }
  }
  return members;
}

std::uint64_t DecodeWhole(const std::vector<Member>& members) {
  const auto decoder = kv::WholeMemberDecoder::Make();
  std::uint64_t decoded = 0;
  for (const Member& member : members) {
    const auto input = decoder ? decoder->Input(member.size()) : std::span<std::uint8_t>{};
    std::copy(member.Bytes.begin(), member.Bytes.end(), input.begin());
    if (input.size() != member.size() || !decoder->Decode(member.size(), member.DecodedSize)) {
      std::fprintf(stderr, "decoder_bench: a member failed to decode with libdeflate\n");
      std::exit(1);
    }
    decoded += decoder->Decoded().size();
  }
  return decoded;
}

std::uint64_t DecodeRaw(kv::InflaterKind kind, const std::vector<Member>& members) {
  if (kind == kv::InflaterKind::Libdeflate) return DecodeWhole(members);
  static std::uint8_t window[kv::kZipWindowSize];
  std::uint64_t decoded = 0;
  for (const auto& member : members) {
    const auto inflater = kv::MakeRawInflater(kind);
    if (!inflater) {
      std::fprintf(stderr, "decoder_bench: no %s decoder\n", kv::InflaterName(kind));
      std::exit(1);
    }
    inflater->SetInput(member.data(), member.size());
    for (;;) {
      std::size_t written = 0;
      const kv::InflateStatus status = inflater->Decode(window, sizeof(window), written);
      decoded += written;
      if (status == kv::InflateStatus::End) break;
      if (status != kv::InflateStatus::Ok || (written == 0 && inflater->InputLeft() == 0)) {
        std::fprintf(stderr, "decoder_bench: a member failed to decode with %s\n", kv::InflaterName(kind));
        std::exit(1);
      }
    }
  }
  return decoded;
}

class CountingHook : public kv::ZipWindowHook {
 public:
  bool FlushWindow(const kv::ZipWindow& window) override {
    decoded += window.Count;
    return true;
  }
  std::uint64_t decoded = 0;
};

std::uint64_t wholeMemberCap = kv::kZipWholeMemberCap;

std::uint64_t DecodeInReader(kv::InflaterKind kind, const std::vector<fs::path>& archives) {
  CountingHook hook;
  for (const fs::path& path : archives) {
    kv::ZipEntry entry;
    entry.Inflater = kind;
    entry.WholeMemberCap = wholeMemberCap;
    for (kv::ZipOpen(path, entry); entry.Status == kv::ZipStatus::Ok; kv::ZipNext(entry)) {
      if (entry.Local.Method != 8) continue;
      if (kv::ZipExtract(entry, hook) != kv::ZipExtractResult::Ok) {
        std::fprintf(stderr, "decoder_bench: %s: a member failed to decode with %s\n", path.c_str(),
                     kv::InflaterName(kind));
        std::exit(1);
      }
    }
  }
  return hook.decoded;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Rates {
  std::vector<double> Cpu;
  std::vector<double> Wall;
};

void Add(Rates& rates, std::uint64_t bytes, Timing timing) {
  rates.Cpu.push_back(static_cast<double>(bytes) / 1e6 / std::max(timing.Cpu, 1e-9));
  rates.Wall.push_back(static_cast<double>(bytes) / 1e6 / std::max(timing.Wall, 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decoder_bench FOLDER [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (argc > 3) wholeMemberCap = std::strtoull(argv[3], nullptr, 10) << 20;
  const std::vector<fs::path> archives = Archives(argv[1]);
  const auto members = CompressedMembers(archives);
  std::uint64_t packed = 0;
  for (const auto& member : members) packed += member.size();

  std::vector<kv::InflaterKind> kinds;
  for (kv::InflaterKind kind : {kv::InflaterKind::Zlib, kv::InflaterKind::Isal, kv::InflaterKind::Libdeflate}) {
    if (kv::InflaterBuilt(kind)) kinds.push_back(kind);
  }
  std::vector<Rates> raw(kinds.size());
  std::vector<Rates> inReader(kinds.size());
  std::uint64_t decoded = 0;
  DecodeInReader(kinds[0], archives);  // the archives into the page cache
  for (int run = 0; run < runs; ++run) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      std::uint64_t bytes = 0;
      Add(raw[k], bytes, Time([&] { bytes = DecodeRaw(kinds[k], members); }));
      decoded = bytes;
      std::uint64_t readerBytes = 0;
      Add(inReader[k], readerBytes, Time([&] { readerBytes = DecodeInReader(kinds[k], archives); }));
      if (readerBytes != bytes) {
        std::fprintf(stderr, "decoder_bench: the reader decoded %llu bytes, the decoder %llu\n",
                     static_cast<unsigned long long>(readerBytes), static_cast<unsigned long long>(bytes));
        return 1;
      }
    }
  }
  std::printf("members: %zu in %zu archives, %.1f MB packed, %.1f MB decoded; median of %d runs\n", members.size(),
              archives.size(), static_cast<double>(packed) / 1e6, static_cast<double>(decoded) / 1e6, runs);
  std::printf("%-10s %14s %14s %18s %18s %10s\n", "decoder", "raw MB/s cpu", "raw MB/s wall", "in-reader MB/s cpu",
              "in-reader MB/s wall", "reader/raw");
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const double rawCpu = Median(raw[k].Cpu);
    const double readerCpu = Median(inReader[k].Cpu);
    std::printf("%-10s %14.0f %14.0f %18.0f %18.0f %10.2f%s\n", kv::InflaterName(kinds[k]), rawCpu,
                Median(raw[k].Wall), readerCpu, Median(inReader[k].Wall), readerCpu / rawCpu,
                kinds[k] == kv::kReaderInflater ? "   (the reader's)" : "");
  }
  std::printf("whole-member cap: %llu MiB\n", static_cast<unsigned long long>(wholeMemberCap >> 20));
  std::printf("decoded bytes: %llu\n", static_cast<unsigned long long>(decoded));
  return 0;
}
