// Writes main.cvd and daily.cvd of the size and mix of ClamAV's real ones
// (about 6.6 and 2.1 million signatures: mostly MD5 file and PE-section
// hashes, some SHA ones, tens of thousands of .ndb bodies of every offset
// form, allow-list hashes, ignored names (half of them main's) and .ldb
// lines that the import skips), each a valid container: header MD5 and
// .info right. The hashes are made up; no line comes from a real database.
//
//   clamav_corpus FOLDER
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "imported/digest/multi_digest.h"

namespace {

// One archive member: its name in the tar and its whole text.
struct Member {
  std::string name;
  std::string text;
};

// Two lowercase digits per byte, high nibble first: {0x0a, 0xff} becomes "0aff".
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

// Draws every random part of the signature lines from one seeded Mersenne Twister, so a seed
// always yields the same text; id_ counts Name calls across all members built from one instance.
class Lines {
 public:
  explicit Lines(std::uint32_t seed) : random_(seed) {}

  std::string RandomHex(std::size_t digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(digits, '0');
    // Each digit takes the low four bits of one draw.
    for (char& c : hex) c = kDigits[random_() & 15];
    return hex;
  }
  // Names as the real databases write them: platform, category, family, an
  // id and a revision; families repeat, ids do not.
  std::string Name(const char* category) {
    static const char* kPlatforms[] = {"Win", "Doc", "Unix", "Andr", "Html", "Pdf", "Js", "Xls"};
    // The id rises on every call, so no two names from one instance share it, while the family
    // number, one of 20000, repeats; a name looks like Win.Malware.Family1234-17-2.
    ++id_;
    return std::string(kPlatforms[random_() % 8]) + "." + category + ".Family" + std::to_string(random_() % 20000) +
           "-" + std::to_string(id_) + "-" + std::to_string(random_() % 3);
  }
  // A size in bytes from 1024 to 4001023, as decimal text.
  std::string Size() { return std::to_string(1024 + random_() % 4000000); }
  std::uint32_t Next() { return random_(); }

  // One .ndb line of one of the offset and hex forms, in turn; some are of the
  // forms the import skips (*, sections, other target types, classes).
  std::string NdbLine(std::size_t i) {
    const std::string name = Name("Trojan");
    const std::string a = RandomHex(8), b = RandomHex(6), c = RandomHex(10);
    // Twelve shapes cycle by line index, so main's 60000 lines hold each shape 5000 times.
    switch (i % 12) {
      case 0: return name + ":0:0:" + a + "????" + b + "\n";
      case 1: return name + ":1:EP+0:" + a + "{2-8}" + b + "\n";
      case 2: return name + ":1:EP-32,16:" + a + "(aa|bb|cc)" + b + "\n";
      case 3: return name + ":0:EOF-200:" + a + "!(00|ff)" + b + "\n";
      case 4: return name + ":0:64,100:" + a + "a?" + b + "?c" + c + "\n";
      case 5: return name + ":1:EP+16,32:" + a + "{-20}" + b + ":51\n";
      case 6: return name + ":0:EOF-1000,500:" + a + "(1122|3344)" + b + ":73:255\n";
      case 7: return name + ":0:*:" + a + "*" + b + "\n";
      case 8: return name + ":1:S1+0:" + a + b + "\n";
      case 9: return name + ":3:*:" + a + "(B)" + b + "\n";
      case 10: return name + ":0:0:" + a + "[1-4]" + b.substr(0, 2) + "\n";
      default: return name + ":1:EP+0:" + a + "{4}" + b + "*" + c + "\n";
    }
  }

 private:
  std::mt19937 random_;
  std::uint64_t id_ = 0;
};

struct Mix {
  std::size_t hdb, mdb, hsb, msb, ndb, ldb, fp, sfp, ign2;
};

// The names of the first `count` lines of an .hdb text: what an .ign2 of
// another container names, as daily.ign2 names main's signatures.
std::vector<std::string> FirstHdbNames(const std::string& hdb, std::size_t count) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // Each .hdb line is digest:size:name, so the name starts after the second colon:
  // "ab12:2048:Win.Malware.Family7-1-0" yields "Win.Malware.Family7-1-0". The loop ends after
  // count names or at the end of the text.
  while (names.size() < count && at < hdb.size()) {
    const std::size_t end = hdb.find('\n', at);
    const std::size_t nameStart = hdb.find(':', hdb.find(':', at) + 1) + 1;
    names.push_back(hdb.substr(nameStart, end - nameStart));
    at = end + 1;
  }
  return names;
}

std::vector<Member> Members(const std::string& base, const Mix& mix, std::uint32_t seed,
                            const std::vector<std::string>& ignored = {}) {
  Lines lines(seed);
  std::vector<Member> members;
  auto add = [&](const char* extension, std::size_t count, auto line) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += line(i);
    members.push_back({base + "." + extension, std::move(text)});
  };
  add("hdb", mix.hdb, [&](std::size_t) { return lines.RandomHex(32) + ":" + lines.Size() + ":" + lines.Name("Malware") + "\n"; });
  // Every third line carries a 40-digit digest and the others 64 digits; every tenth has * in
  // place of a size.
  add("hsb", mix.hsb, [&](std::size_t i) {
    const std::string size = i % 10 == 0 ? "*" : lines.Size();
    return lines.RandomHex(i % 3 == 0 ? 40 : 64) + ":" + size + ":" + lines.Name("Malware") + ":73\n";
  });
  // Section sizes are multiples of 512, from 512 to 204800.
  add("mdb", mix.mdb, [&](std::size_t) { return std::to_string(512 * (1 + lines.Next() % 400)) + ":" + lines.RandomHex(32) + ":" + lines.Name("Packed") + "\n"; });
  add("msb", mix.msb, [&](std::size_t) { return std::to_string(512 * (1 + lines.Next() % 400)) + ":" + lines.RandomHex(64) + ":" + lines.Name("Packed") + ":73\n"; });
  add("ndb", mix.ndb, [&](std::size_t i) { return lines.NdbLine(i); });
  add("ldb", mix.ldb, [&](std::size_t) {
    return lines.Name("Exploit") + ";Engine:51-255,Target:1;(0&1);" + lines.RandomHex(16) + ";" + lines.RandomHex(24) + "\n";
  });
  add("fp", mix.fp, [&](std::size_t) { return lines.RandomHex(32) + ":" + lines.Size() + ":Clean.File\n"; });
  add("sfp", mix.sfp, [&](std::size_t) { return lines.RandomHex(64) + ":" + lines.Size() + ":Clean.File\n"; });
  // The first ignored.size() lines repeat names the caller passed; the rest are new names from
  // this container's generator.
  add("ign2", mix.ign2, [&](std::size_t i) { return (i < ignored.size() ? ignored[i] : lines.Name("Malware")) + "\n"; });
  members.push_back({"COPYING", "The signatures of this generated database are made up.\n"});
  return members;
}

std::string HeaderLine(unsigned version, std::size_t signatures, const std::string& md5) {
  return "ClamAV-VDB:18 Dec 2026 01-00 +0000:" + std::to_string(version) + ":" + std::to_string(signatures) +
         ":90:" + md5 + ":GeneratedNotSigned:bench:1797555600";
}

// Writes one container file: a 512-byte text header, then a gzip-compressed ustar archive of a
// .info member followed by the members. The header carries the MD5 of everything after it, so it
// is written last.
bool WriteContainer(const std::string& path, std::vector<Member> members, unsigned version) {
  std::size_t signatures = 0;
  std::string info = HeaderLine(version, 0, "X") + "\n";
  // The signature count is the number of newlines across all member texts, taken before .info is
  // added; .info lists each member as name:size:SHA-256 in hex.
  for (const Member& m : members) {
    for (char c : m.text) signatures += c == '\n';
    const auto digest = kv::DigestOf(kv::DigestType::Sha256, {reinterpret_cast<const std::uint8_t*>(m.text.data()), m.text.size()});
    info += m.name + ":" + std::to_string(m.text.size()) + ":" + Hex(std::span(digest).first(32)) + "\n";
  }
  info += "DSIG:GeneratedNotSigned\n";
  // The base is the front member's name up to its first dot, "main" for "main.hdb"; .info is put
  // ahead of all other members in the archive.
  const std::string base = members.front().name.substr(0, members.front().name.find('.'));
  members.insert(members.begin(), {base + ".info", info});

  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  // Seeking past the first 512 bytes leaves the room the header is later written into with pwrite.
  if (fd < 0 || ::lseek(fd, 512, SEEK_SET) != 512) return false;
  struct archive* archive = archive_write_new();
  archive_write_set_format_ustar(archive);
  archive_write_add_filter_gzip(archive);
  if (archive_write_open_fd(archive, fd) != ARCHIVE_OK) return false;
  for (const Member& m : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name.c_str());
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.text.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_write_header(archive, entry);
    archive_write_data(archive, m.text.data(), m.text.size());
    archive_entry_free(entry);
  }
  if (archive_write_close(archive) != ARCHIVE_OK) return false;
  archive_write_free(archive);

  kv::MultiDigest md5;
  md5.Start(kv::DigestBit(kv::DigestType::Md5));
  std::vector<std::uint8_t> block(1 << 20);
  // Reads the finished file back from offset 512 in 1 MiB blocks to get the MD5 the header
  // records.
  for (off_t at = 512;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), at);
    if (got < 0) return false;
    if (got == 0) break;
    md5.Update({block.data(), static_cast<std::size_t>(got)});
    at += got;
  }
  md5.Finish();
  std::string header = HeaderLine(version, signatures, Hex(md5.Result(kv::DigestType::Md5)));
  // Spaces pad the header to exactly the 512 bytes skipped before the archive.
  header.resize(512, ' ');
  const bool written = ::pwrite(fd, header.data(), header.size(), 0) == 512;
  return ::close(fd) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  ::mkdir(folder.c_str(), 0755);
  // hdb, mdb, hsb, msb, ndb, ldb, fp, sfp, ign2
  const Mix main{2'700'000, 3'400'000, 300'000, 100'000, 60'000, 30'000, 5'000, 5'000, 0};
  // Main's counts add up to 6,600,000 lines and daily's to 2,085,500.
  const Mix daily{900'000, 700'000, 300'000, 50'000, 40'000, 90'000, 3'000, 2'000, 500};
  std::vector<Member> mainMembers = Members("main", main, 1);
  // Daily's ign2 count of 500, halved: 250 names are read from main.hdb, the front member, so that
  // half of daily's ignored names name main's signatures and the other 250 are new.
  const std::vector<std::string> ignored = FirstHdbNames(mainMembers.front().text, daily.ign2 / 2);
  if (!WriteContainer(folder + "/main.cvd", std::move(mainMembers), 62) ||
      !WriteContainer(folder + "/daily.cvd", Members("daily", daily, 2, ignored), 27000)) {
    std::perror(folder.c_str());
    return 1;
  }
  return 0;
}
