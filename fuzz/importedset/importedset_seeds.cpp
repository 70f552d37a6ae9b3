// Writes the seed corpora of the imported-set fuzzers: sets made by the
// builder (hashes of every kind and type, bodies of every anchor and element)
// that also hold, at their end, the bytes their own signatures find; and PE
// heads of both kinds.
//
//   importedset_seeds SET-CORPUS-FOLDER PE-CORPUS-FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "imported/set/imported_set_builder.h"
#include "tests/imported/imported_fixtures.h"

namespace {

using namespace kv;
using namespace kv::test;

std::string AsString(const ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The set file the builder writes after `fill`.
template <typename Fill>
std::string BuiltSet(const fuzz::ScratchFolder& folder, Fill&& fill) {
  ImportedSetBuilder builder;
  fill(builder);
  if (builder.Write(folder.Path().string()).error) std::abort();
  return ReadFile(folder.File(std::string(kImportedSetFileName)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SET-CORPUS-FOLDER PE-CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const fuzz::ScratchFolder folder("importedset_seeds");
  const ByteVector tail = BytesOf("MZ-tail\r\nend");
  std::vector<std::pair<std::string, std::string>> sets;
  sets.emplace_back("empty", BuiltSet(folder, [](ImportedSetBuilder&) {}));
  sets.emplace_back("hashes", BuiltSet(folder, [&](ImportedSetBuilder& b) {
    for (std::size_t t = 0; t < kDigestTypeCount; ++t) {
      const auto type = static_cast<DigestType>(t);
      b.AddFileHash(type, Hash(type, tail), tail.size(), "Seed.File", 1);
      b.AddFileHash(type, Hash(type, BytesOf("x")), kAnySize, "Seed.Any", 1);
      b.AddSectionHash(type, Hash(type, tail), 512, "Seed.Section", 2);
      b.AddAllowedHash(type, Hash(type, BytesOf("allowed")), 7);
    }
    b.SetSource({1766000000, {"main.cvd", "daily.cld"}});
  }));
  sets.emplace_back("bodies", BuiltSet(folder, [&](ImportedSetBuilder& b) {
    b.AddBody(Body(BodyAnchor::Head, 0, {Bytes("4b56"), Gap(0, 16), Masked("49f0", "ff0f")}), "Seed.Head", 1);
    b.AddBody(Body(BodyAnchor::EntryPoint, -8, {Bytes("e800"), OneOf({"11", "22"}), NoneOf({"3333"})}, 4,
                   BodyTarget::PortableExecutable),
              "Seed.Entry", 1);
    b.AddBody(Body(BodyAnchor::EndOfFile, 12, {Bytes(std::string("4d5a")), Gap(0, kUnboundedGap), Bytes("656e64")}),
              "Seed.End", 1);
  }));
  // Each set followed by the bytes its signatures find: the check then has
  // something to match.
  for (auto& [name, bytes] : sets) bytes += AsString(tail);
  fuzz::WriteSeeds(argv[1], sets);

  std::vector<std::pair<std::string, std::string>> heads;
  PeShape shape;
  shape.sections = {{0x1000, 0x800, 0x400, 0x600}, {0x2000, 0x100, 0xA00, 0x200}};
  shape.entryRva = 0x1010;
  shape.fileSize = 0x800;
  heads.emplace_back("pe32", AsString(MakePe(shape)));
  shape.pe32Plus = true;
  shape.entryRva = 0x100;
  heads.emplace_back("pe32plus", AsString(MakePe(shape)));
  fuzz::WriteSeeds(argv[2], heads);
  return 0;
}
