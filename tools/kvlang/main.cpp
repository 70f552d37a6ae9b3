// kvlang: the message catalogue compiler.
//   kvlang compile SOURCE -o CATALOGUE   writes langua.ge from the readable source
//   kvlang dump CATALOGUE                prints a catalogue back as source
// Exit status: 0 done, 1 the input has errors or problems, 2 wrong usage.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tools/kvlang/catalogue_dump.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

namespace {

// No real catalogue comes near this; it keeps a stray large file from being
// read whole into memory.
constexpr std::uintmax_t kMaxInputBytes = 64 * 1024 * 1024;

int Usage() {
  std::cerr << "usage: kvlang compile SOURCE -o CATALOGUE\n"
               "       kvlang dump CATALOGUE\n";
  return 2;
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(name, error);
  if (error) {
    std::cerr << "kvlang: cannot read " << name << ": " << error.message() << "\n";
    return std::nullopt;
  }
  if (size > kMaxInputBytes) {
    std::cerr << "kvlang: " << name << " is too large (" << size << " bytes)\n";
    return std::nullopt;
  }
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::cerr << "kvlang: cannot read " << name << "\n";
    return std::nullopt;
  }
  return bytes;
}

// Writes beside the target and renames, so that a failed build never leaves a
// half-written catalogue in the program folder.
bool WriteFileAtomically(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string temporary = name + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::cerr << "kvlang: cannot write " << temporary << "\n";
      std::remove(temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, name, error);
  if (error) {
    std::cerr << "kvlang: cannot write " << name << ": " << error.message() << "\n";
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

int Compile(const std::string& sourceName, const std::string& outputName) {
  const std::optional<std::string> source = ReadWholeFile(sourceName);
  if (!source) return 1;
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(*source, sourceName);
  for (const std::string& error : parsed.errors) std::cerr << error << "\n";
  if (!parsed.errors.empty()) return 1;
  try {
    return WriteFileAtomically(outputName, kv::WriteCatalogue(parsed.texts)) ? 0 : 1;
  } catch (const std::length_error& error) {
    std::cerr << sourceName << ": " << error.what() << "\n";
    return 1;
  }
}

int Dump(const std::string& catalogueName) {
  const std::optional<std::string> bytes = ReadWholeFile(catalogueName);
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
