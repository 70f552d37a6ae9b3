// kvlang: the message catalogue compiler.
//   kvlang compile SOURCE -o CATALOGUE   writes langua.ge from the readable source
//   kvlang dump CATALOGUE                prints a catalogue back as source
// Exit status: 0 done, 1 the input has errors or problems, 2 wrong usage.

#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/whole_file.h"
#include "tools/kvlang/catalogue_dump.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

namespace {

// No real catalogue comes near this; it keeps a stray large file from being
// read whole into memory.
constexpr std::uint64_t kMaxInputBytes = 64 * 1024 * 1024;

int Usage() {
  std::cerr << "usage: kvlang compile SOURCE -o CATALOGUE\n"
               "       kvlang dump CATALOGUE\n";
  return 2;
}

std::optional<std::string> ReadInput(const std::string& name) {
  kv::FileContents file = kv::ReadWholeFile(name, kMaxInputBytes);
  if (file.Error) {
    std::cerr << "kvlang: cannot read " << name << ": " << file.Error.message() << "\n";
    return std::nullopt;
  }
  return std::move(file.Bytes);
}

// Writes beside the target and renames, so that a failed build never leaves a
// half-written catalogue in the program folder.
bool WriteOutput(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const kv::WriteStatus written =
      kv::ReplaceWholeFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written.Ok()) std::cerr << "kvlang: cannot write " << written.Message() << "\n";
  return written.Ok();
}

int Compile(const std::string& sourceName, const std::string& outputName) {
  const std::optional<std::string> source = ReadInput(sourceName);
  if (!source) return 1;
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(*source, sourceName);
  for (const std::string& error : parsed.errors) std::cerr << error << "\n";
  if (!parsed.errors.empty()) return 1;
  try {
    return WriteOutput(outputName, kv::WriteCatalogue(parsed.texts)) ? 0 : 1;
  } catch (const std::length_error& error) {
    std::cerr << sourceName << ": " << error.what() << "\n";
    return 1;
  }
}

int Dump(const std::string& catalogueName) {
  const std::optional<std::string> bytes = ReadInput(catalogueName);
  if (!bytes) return 1;
  const kv::CatalogueDump dump = kv::DumpCatalogue(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  std::cout << dump.source;
  for (const std::string& problem : dump.problems) std::cerr << catalogueName << ": " << problem << "\n";
  return dump.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "compile" && args[2] == "-o") return Compile(args[1], args[3]);
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  return Usage();
}
