// Feeds arbitrary files to the reader of the list files (List.cfg, auto.cfg)
// and writes what it read back. Besides the sanitizers' findings it stops on
// any broken promise:
//   - an entry holds a line break or a NUL byte, or is longer than a path;
//   - a file with a NUL byte gives any entries;
//   - the entries written back do not read back the same, or a second write
//     is not byte-identical to the first;
//   - a file already in the written form (CR LF after every entry, no NUL)
//     does not come back byte-identical;
//   - a list with an entry holding a line break is written, or its refusal
//     touches the file.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "session/settings/list_file.h"

namespace {

using kv::fuzz::Require;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("list_file_fuzzer");
  return folder;
}

// The file as the writer lays it out: every line ended by CR LF, no NUL.
bool InWrittenForm(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return false;
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\r') ++i;
  }
  return text.empty() || text.ends_with("\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kv::fuzz::AsText({data, size});
  const std::string path = Folder().Write("List.cfg", input);

  const kv::ListFileContents read = kv::ReadListFile(path);
  // A NUL byte makes the whole file no list: nothing of it is taken.
  if (input.find('\0') != std::string_view::npos) {
    Require(read.Error == kv::ListFileError::NulByte && read.Entries.empty());
    return 0;
  }
  Require(read.Ok());
  const std::vector<std::string>* entries = &read.Entries;
  std::string joined;
  for (const std::string& entry : *entries) {
    Require(entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    Require(entry.size() <= kv::kMaxListEntry);
    joined += entry + "\r\n";
  }

  Require(kv::WriteListFile(path, *entries).Ok());
  const std::string written = Folder().Read("List.cfg");
  Require(written == joined);
  if (InWrittenForm(input) && read.LongLines.empty()) Require(written == input);
  Require(kv::ReadListFile(path).Entries == *entries);
  Require(kv::WriteListFile(path, *entries).Ok());
  Require(Folder().Read("List.cfg") == written);

  // An entry with a line break would come back as two paths to scan.
  std::vector<std::string> broken = *entries;
  broken.insert(broken.begin() + static_cast<std::ptrdiff_t>(broken.size() / 2),
                std::string(input.substr(0, 16)) + "\n/etc");
  const kv::WriteStatus refused = kv::WriteListFile(path, broken);
  Require(!refused.Ok() && refused.Error == std::errc::invalid_argument);
  Require(Folder().Read("List.cfg") == written);
  return 0;
}
