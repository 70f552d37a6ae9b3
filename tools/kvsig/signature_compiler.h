// The signature compiler: turns readable signature sources into the five data
// files the scanner loads (and the list of names its window shows), and prints
// a database back in source form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv::sig {

struct SourceText {
  std::string fileName;
  std::string text;
};

// Matrix.DLL, Virus.seq, tbl02.dir, tbl02, tbl02.nam, virus.lst.
struct DatabaseFiles {
  std::vector<std::uint8_t> matrix, sequence, treeDirectory, tree, names;
  std::string virusList;
};

// A source that cannot be encoded. what() is "file:line: reason".
class CompileError : public std::runtime_error {
 public:
  CompileError(const std::string& fileName, int line, const std::string& reason);

  const std::string& fileName() const { return fileName_; }
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string fileName_;
  int line_;
  std::string reason_;
};

DatabaseFiles CompileSignatures(const std::vector<SourceText>& sources);

// Writes the six files into folder (created when missing). Each file goes to a
// temporary name first and is renamed when complete, so a failure never leaves a
// half-written file under its real name. Throws std::runtime_error on failure.
void WriteDatabase(const DatabaseFiles& files, const std::filesystem::path& folder);

// The database in folder as normalised source text. Throws std::runtime_error
// when a file is missing, short, inconsistent, or holds something the source
// form cannot express.
std::string DumpDatabase(const std::filesystem::path& folder);

}  // namespace kv::sig
