// Feeds arbitrary bytes to the reader of the installer's package script, from
// memory and from a file. Besides the sanitizers' findings it stops on any
// broken promise:
//   - the file and the text in memory give different scripts;
//   - a script read whole names a target or an entry file that is not a plain
//     name, has an empty group, or does not keep every line of the text;
//   - a malformed script comes without its problem;
//   - a script read whole, written out again in its own notation, does not
//     read back as the same script.

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/cp1252.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/profile/text_lines.h"
#include "setup/script/package_script.h"

namespace {

using kv::fuzz::Require;
using Outcome = kv::PackageScriptRead::Outcome;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("package_script_fuzzer");
  return folder;
}

bool Same(const kv::PackageScript& a, const kv::PackageScript& b) {
  const auto sameFile = [](const kv::PackageFileEntry& x, const kv::PackageFileEntry& y) {
    return x.Prompt == y.Prompt && x.Archive == y.Archive && x.Target == y.Target;
  };
  const auto sameItem = [](const kv::PackageItem& x, const kv::PackageItem& y) {
    return x.FileName == y.FileName && x.Title == y.Title;
  };
  return std::equal(a.Files.begin(), a.Files.end(), b.Files.begin(), b.Files.end(), sameFile) &&
         a.PromptBeforeEnd == b.PromptBeforeEnd && a.Group == b.Group &&
         std::equal(a.Items.begin(), a.Items.end(), b.Items.begin(), b.Items.end(), sameItem);
}

bool SameRead(const kv::PackageScriptRead& a, const kv::PackageScriptRead& b) {
  return a.Result == b.Result && a.Problem == b.Problem && a.Script.Lines == b.Script.Lines &&
         Same(a.Script, b.Script);
}

// The script in its own notation, as Windows ANSI text; nullopt when a line
// holds a character that has no place in the code page.
std::optional<std::string> Written(const kv::PackageScript& script) {
  std::string utf8;
  const auto line = [&](const std::string& text) { utf8 += text + "\r\n"; };
  for (const kv::PackageFileEntry& file : script.Files) {
    if (file.Prompt) line(*file.Prompt);
    line(file.Archive);
    line(file.Target);
  }
  if (script.PromptBeforeEnd) line(*script.PromptBeforeEnd);
  line("-");
  line(script.Group);
  for (const kv::PackageItem& item : script.Items) line(item.FileName + "," + item.Title);
  line("-");
  return kv::Utf8ToCp1252(utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = kv::fuzz::AsText({data, size});
  const kv::PackageScriptRead read = kv::ParsePackageScript(text);
  Require(SameRead(kv::ReadPackageScript(Folder().Write(kv::kPackageScriptName, text)), read));

  if (read.Result == Outcome::Malformed) {
    Require(!read.Problem.empty());
    return 0;
  }
  Require(read.Result == Outcome::Read);
  const kv::PackageScript& script = read.Script;
  Require(script.Lines.size() == kv::SplitLines(text).size());
  Require(!script.Group.empty());
  for (const kv::PackageFileEntry& file : script.Files) Require(kv::IsPlainFileName(file.Target));
  for (const kv::PackageItem& item : script.Items) Require(kv::IsPlainFileName(item.FileName));

  const std::optional<std::string> written = Written(script);
  if (!written) return 0;
  const kv::PackageScriptRead again = kv::ParsePackageScript(*written);
  Require(again.Result == Outcome::Read && Same(again.Script, script));
  return 0;
}
