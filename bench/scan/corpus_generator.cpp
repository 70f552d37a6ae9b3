// kvscan_corpus: writes the scan benchmark's corpus, a tree of files of mixed
// kinds and sizes as a user's disk holds them: programs (.exe/.dll with a DOS
// header, .com), documents, a few hundred ZIP archives (some holding another
// archive or a document, which the scan extracts), and many files the
// extension filter passes over (.txt, .jpg, .html...). A handful are the EICAR
// test file, so the report has findings. The same seed gives the same corpus.
//
//   kvscan_corpus FOLDER [FILES [ARCHIVES [SEED]]]     (20000 files, 300 archives)
//
// Two more modes:
//   kvscan_corpus --zip-heavy FOLDER [ARCHIVES [SEED]]  (140 archives)
// archives whose members are programs (.exe/.dll of 64 KiB to 2 MiB, code,
// strings, tables and padding as compilers lay them out, so they deflate about
// as real programs do): some 730 MB decoded, which the scan decodes whole.
//   kvscan_corpus --empty-tree FOLDER [FILES]           (1000000 files)
// empty files in nested folders (100 top folders of 100 folders each), for
// the scan's memory over a very large number of files.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // Sizes spread evenly over the powers of two from 2^lo to 2^hi.
  std::uint32_t Size(int lo, int hi) {
    const int power = lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo)));
    return (1u << power) + Below(1u << power);
  }

 private:
  std::uint64_t state_;
};

void PutLe16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void AppendLe16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void AppendLe32(Bytes& b, std::uint32_t v) {
  AppendLe16(b, v & 0xFFFF);
  AppendLe16(b, v >> 16);
}

Bytes RandomBytes(Random& random, std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random.Next();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  return bytes;
}

Bytes Text(Random& random, std::size_t size) {
  static const char* const kWords[] = {"scan ", "virus ", "file ", "the ", "of ", "report ", "folder\n", "disk "};
  Bytes bytes;
  bytes.reserve(size + 8);
  while (bytes.size() < size) {
    for (const char* w = kWords[random.Below(8)]; *w; ++w) bytes.push_back(static_cast<std::uint8_t>(*w));
  }
  bytes.resize(size);
  return bytes;
}

// A DOS executable: a 32-byte header giving the image size and an entry
// point inside the image, then code-like bytes.
Bytes Executable(Random& random, std::size_t size) {
  if (size < 64) size = 64;
  Bytes bytes = RandomBytes(random, size);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe16(bytes, 2, size % 512);
  PutLe16(bytes, 4, static_cast<std::uint32_t>((size + 511) / 512));
  PutLe16(bytes, 8, 2);  // header paragraphs
  const std::uint32_t entry = random.Below(static_cast<std::uint32_t>(size - 32));
  PutLe16(bytes, 20, entry % 16);  // ip
  PutLe16(bytes, 22, entry / 16);  // cs
  bytes[30] = 0;                   // not "PK": no rescan as an archive
  return bytes;
}

// A program as a linker lays one out: the DOS header and stub, a PE header
// with a section table, then code (functions of common instruction forms with
// varied operands, padded to 16 bytes), read-only data (names of imported
// functions, messages, tables of addresses) and initialised data (mostly
// zeros). Deterministic for a given generator state.
Bytes Program(Random& random, std::size_t size) {
  static const std::uint8_t kPrologue[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC};
  static const std::uint8_t kEpilogue[] = {0x8B, 0xE5, 0x5D, 0xC3};
  // Instruction forms: opcode bytes, then how many operand bytes follow
  // (1: a small displacement or immediate, 4: an address or call offset).
  struct Form {
    std::uint8_t bytes[3];
    std::uint8_t length;
    std::uint8_t operand;
  };
  static const Form kForms[] = {
      {{0x8B, 0x45}, 2, 1}, {{0x89, 0x45}, 2, 1}, {{0x8B, 0x4D}, 2, 1}, {{0x89, 0x4D}, 2, 1},
      {{0x8B, 0x55}, 2, 1}, {{0xE8}, 1, 4},       {{0xFF, 0x15}, 2, 4}, {{0x6A}, 1, 1},
      {{0x68}, 1, 4},       {{0x85, 0xC0}, 2, 0}, {{0x74}, 1, 1},       {{0x75}, 1, 1},
      {{0x33, 0xC0}, 2, 0}, {{0x50}, 1, 0},       {{0x51}, 1, 0},       {{0x83, 0xC4}, 2, 1},
      {{0x8D, 0x45}, 2, 1}, {{0x3B, 0xC1}, 2, 0}, {{0xEB}, 1, 1},       {{0xC7, 0x45}, 2, 5},
      {{0x0F, 0x84}, 2, 4}, {{0x8B, 0x0D}, 2, 4}, {{0xA1}, 1, 4},       {{0x83, 0x7D}, 2, 2},
  };
  static const char* const kNames[] = {
      "GetProcAddress", "LoadLibraryA", "CreateFileW", "ReadFile", "WriteFile", "CloseHandle",
      "GetModuleHandleA", "VirtualAlloc", "VirtualFree", "HeapAlloc", "HeapFree", "GetLastError",
      "MessageBoxA", "RegOpenKeyExA", "RegQueryValueExA", "GetWindowTextA", "SendMessageA",
      "KERNEL32.dll", "USER32.dll", "ADVAPI32.dll", "msvcrt.dll", "Unable to open file %s\r\n",
      "Copyright (C) Software Corporation", "Invalid parameter", "%d.%d.%d", "Settings\\Options",
  };
  if (size < 1024) size = 1024;
  Bytes bytes;
  bytes.reserve(size + 64);
  auto put = [&](std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  // Headers: "MZ", the PE offset at 0x3C, "PE", a machine and section count.
  bytes.assign(0x200, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLe16(bytes, 2, 0x90);
  PutLe16(bytes, 4, 3);
  PutLe16(bytes, 8, 4);
  bytes[0x3C] = 0x80;
  const char* stub = "This program cannot be run in DOS mode.\r\r\n$";
  for (std::size_t i = 0; stub[i]; ++i) bytes[0x4E + i] = static_cast<std::uint8_t>(stub[i]);
  bytes[0x80] = 'P';
  bytes[0x81] = 'E';
  PutLe16(bytes, 0x84, 0x14C);
  PutLe16(bytes, 0x86, 3);
  for (std::size_t i = 0x88; i < 0x178; ++i) bytes[i] = static_cast<std::uint8_t>(random.Below(4) == 0 ? random.Next() : 0);
  const char* sections[] = {".text", ".rdata", ".data"};
  for (int s = 0; s < 3; ++s)
    for (std::size_t i = 0; sections[s][i]; ++i) bytes[0x178 + 40 * s + i] = static_cast<std::uint8_t>(sections[s][i]);

  const std::size_t codeEnd = size * 62 / 100;
  const std::size_t readOnlyEnd = size * 88 / 100;
  const std::uint32_t base = 0x00400000 + (random.Below(64) << 16);
  while (bytes.size() < codeEnd) {  // functions
    bytes.insert(bytes.end(), std::begin(kPrologue), std::end(kPrologue));
    bytes.push_back(static_cast<std::uint8_t>(4 * (1 + random.Below(16))));
    const std::uint32_t instructions = 4 + random.Below(60);
    for (std::uint32_t i = 0; i < instructions; ++i) {
      const Form& form = kForms[random.Below(sizeof(kForms) / sizeof(kForms[0]))];
      bytes.insert(bytes.end(), form.bytes, form.bytes + form.length);
      switch (form.operand) {
        case 1: bytes.push_back(static_cast<std::uint8_t>(0xF0 + 4 * random.Below(4) - 4 * random.Below(2))); break;
        case 2: put(0xF8 - 4 * random.Below(6), 1); put(random.Below(3), 1); break;
        case 4: put(base + 0x1000 + 4 * random.Below(4096), 4); break;
        case 5: put(0xF8 - 4 * random.Below(6), 1); put(random.Below(4) == 0 ? random.Below(256) : 0, 4); break;
        default: break;
      }
    }
    bytes.insert(bytes.end(), std::begin(kEpilogue), std::end(kEpilogue));
    while (bytes.size() % 16 != 0) bytes.push_back(0xCC);
  }
  while (bytes.size() < readOnlyEnd) {  // names, messages, address tables
    if (random.Below(3) == 0) {
      for (int i = 0; i < 8; ++i) put(base + 0x1000 + 16 * random.Below(8192), 4);
    } else {
      const char* name = kNames[random.Below(sizeof(kNames) / sizeof(kNames[0]))];
      put(random.Below(700), 2);  // a hint, as import tables have
      for (std::size_t i = 0; name[i]; ++i) bytes.push_back(static_cast<std::uint8_t>(name[i]));
      bytes.push_back(0);
      if (bytes.size() % 2) bytes.push_back(0);
    }
  }
  while (bytes.size() < size) {  // data: zeros, now and then a value
    bytes.push_back(random.Below(8) == 0 ? static_cast<std::uint8_t>(random.Next()) : 0);
  }
  bytes.resize(size);
  return bytes;
}

Bytes Eicar() {
  const std::string text = std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
  return Bytes(text.begin(), text.end());
}

Bytes RawDeflate(const Bytes& data) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytes::value_type*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// "stem" + number + extension, e.g. Name("prog", 12, ".exe") is "prog12.exe".
std::string Name(const char* stem, std::uint32_t number, const char* extension = "") {
  char name[64];
  std::snprintf(name, sizeof(name), "%s%u%s", stem, number, extension);
  return name;
}

struct Member {
  std::string name;
  Bytes data;
};

// A ZIP archive of deflated members, as any archiver writes one.
Bytes Zip(const std::vector<Member>& members) {
  Bytes zip;
  Bytes directory;
  for (const Member& m : members) {
    const Bytes packed = RawDeflate(m.data);
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    auto header = [&](Bytes& b, bool central) {
      AppendLe32(b, central ? 0x02014B50 : 0x04034B50);
      if (central) AppendLe16(b, 20);
      AppendLe16(b, 20);
      AppendLe16(b, 0);
      AppendLe16(b, 8);
      AppendLe32(b, 0);
      AppendLe32(b, crc);
      AppendLe32(b, static_cast<std::uint32_t>(packed.size()));
      AppendLe32(b, static_cast<std::uint32_t>(m.data.size()));
      AppendLe16(b, static_cast<std::uint32_t>(m.name.size()));
      AppendLe16(b, 0);
      if (central) {
        AppendLe16(b, 0);
        AppendLe16(b, 0);
        AppendLe16(b, 0);
        AppendLe32(b, 0);
        AppendLe32(b, offset);
      }
      b.insert(b.end(), m.name.begin(), m.name.end());
    };
    header(zip, false);
    zip.insert(zip.end(), packed.begin(), packed.end());
    header(directory, true);
  }
  const std::uint32_t directoryOffset = static_cast<std::uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  AppendLe32(zip, 0x06054B50);
  AppendLe16(zip, 0);
  AppendLe16(zip, 0);
  AppendLe16(zip, static_cast<std::uint32_t>(members.size()));
  AppendLe16(zip, static_cast<std::uint32_t>(members.size()));
  AppendLe32(zip, static_cast<std::uint32_t>(directory.size()));
  AppendLe32(zip, directoryOffset);
  AppendLe16(zip, 0);
  return zip;
}

Member RandomMember(Random& random, std::uint32_t index, bool mayNest) {
  switch (random.Below(mayNest ? 6 : 4)) {
    case 0: return {Name("prog", index, ".exe"), Executable(random, random.Size(8, 16))};
    case 1: return {Name("tool", index, ".com"), RandomBytes(random, random.Size(6, 14))};
    case 2: return {Name("notes", index, ".txt"), Text(random, random.Size(8, 16))};
    case 3: return {Name("lib", index, ".dll"), Executable(random, random.Size(10, 16))};
    case 4: return {Name("letter", index, ".doc"), Text(random, random.Size(10, 14))};
    default: {
      std::vector<Member> inner;
      for (std::uint32_t i = 0; i < 3; ++i) inner.push_back(RandomMember(random, i, false));
      return {Name("inner", index, ".zip"), Zip(inner)};
    }
  }
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kvscan_corpus: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// The folder of file `index`: 20 top folders of 10 subfolders, each with 3
// sub-subfolders, so files lie at three depths.
fs::path FolderOf(const fs::path& root, std::uint32_t index) {
  const std::uint32_t leaf = index % 600;
  fs::path folder = root / Name("d", leaf / 30);
  if (leaf % 30 >= 3) folder /= Name("s", leaf % 10);
  if (leaf % 30 >= 12) folder /= Name("t", leaf % 3);
  return folder;
}

// Archives of programs only: 4 to 12 members each, in 10 folders.
int WriteZipHeavy(const fs::path& root, std::uint32_t archives, std::uint64_t seed) {
  Random random(seed);
  std::uint64_t decoded = 0;
  std::uint64_t packed = 0;
  for (std::uint32_t a = 0; a < archives; ++a) {
    const fs::path folder = root / Name("z", a % 10);
    fs::create_directories(folder);
    std::vector<Member> members;
    const std::uint32_t count = 4 + random.Below(9);
    for (std::uint32_t m = 0; m < count; ++m) {
      const bool library = random.Below(3) == 0;
      members.push_back({Name(library ? "lib" : "prog", m, library ? ".dll" : ".exe"),
                         Program(random, random.Size(16, 21))});
      decoded += members.back().data.size();
    }
    const Bytes zip = Zip(members);
    packed += zip.size();
    WriteFile(folder / Name("programs", a, ".zip"), zip);
  }
  std::printf("%u archives, %llu bytes decoded, %llu bytes packed, in %s\n", archives,
              static_cast<unsigned long long>(decoded), static_cast<unsigned long long>(packed), root.c_str());
  return 0;
}

// Empty files, 100 top folders of 100 folders each, files spread evenly.
int WriteEmptyTree(const fs::path& root, std::uint32_t files) {
  for (std::uint32_t i = 0; i < files; ++i) {
    const std::uint32_t leaf = i % 10000;
    const fs::path folder = root / Name("e", leaf / 100) / Name("f", leaf % 100);
    if (i < 10000) fs::create_directories(folder);
    WriteFile(folder / Name("empty", i, ".exe"), Bytes{});
  }
  std::printf("%u empty files in %s\n", files, root.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--zip-heavy") {
    return WriteZipHeavy(argv[2], argc > 3 ? static_cast<std::uint32_t>(std::atol(argv[3])) : 140,
                         argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 2001);
  }
  if (argc >= 3 && std::string(argv[1]) == "--empty-tree") {
    return WriteEmptyTree(argv[2], argc > 3 ? static_cast<std::uint32_t>(std::atol(argv[3])) : 1000000);
  }
  if (argc < 2 || std::string(argv[1]).starts_with("--")) {
    std::fprintf(stderr,
                 "usage: kvscan_corpus FOLDER [FILES [ARCHIVES [SEED]]]\n"
                 "       kvscan_corpus --zip-heavy FOLDER [ARCHIVES [SEED]]\n"
                 "       kvscan_corpus --empty-tree FOLDER [FILES]\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::uint32_t files = argc > 2 ? static_cast<std::uint32_t>(std::atol(argv[2])) : 20000;
  const std::uint32_t archives = argc > 3 ? static_cast<std::uint32_t>(std::atol(argv[3])) : 300;
  Random random(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1998);
  const std::uint32_t infected = 12;
  const std::uint32_t archiveEvery = archives ? files / archives : files + 1;

  for (std::uint32_t i = 0; i < files; ++i) {
    const fs::path folder = FolderOf(root, i);
    fs::create_directories(folder);
    if (i % archiveEvery == archiveEvery / 2 && i / archiveEvery < archives) {
      std::vector<Member> members;
      const std::uint32_t count = 2 + random.Below(6);
      for (std::uint32_t m = 0; m < count; ++m) members.push_back(RandomMember(random, m, true));
      WriteFile(folder / Name("archive", i, ".zip"), Zip(members));
      continue;
    }
    if (i % (files / infected + 1) == 7) {
      WriteFile(folder / Name("eicar", i, ".com"), Eicar());
      continue;
    }
    // A few large files, the rest from 64 bytes to 128 KB.
    const std::uint32_t size = random.Below(1000) == 0 ? (4u << 20) : random.Size(6, 17);
    const std::uint32_t kind = random.Below(100);
    if (kind < 18) {
      WriteFile(folder / Name("prog", i, ".exe"), Executable(random, size));
    } else if (kind < 26) {
      WriteFile(folder / Name("lib", i, ".dll"), Executable(random, size));
    } else if (kind < 34) {
      WriteFile(folder / Name("tool", i, ".com"), RandomBytes(random, size % 65000));
    } else if (kind < 39) {
      WriteFile(folder / Name("letter", i, ".doc"), Text(random, size));
    } else if (kind < 65) {
      WriteFile(folder / Name("notes", i, ".txt"), Text(random, size));
    } else if (kind < 85) {
      WriteFile(folder / Name("photo", i, ".jpg"), RandomBytes(random, size));
    } else {
      WriteFile(folder / Name("page", i, ".html"), Text(random, size));
    }
  }
  std::printf("%u files (%u archives) in %s\n", files, archives, root.c_str());
  return 0;
}
