// Feeds arbitrary files as Thunar's uca.xml to the merge of our action.
// Besides the sanitizers' findings it stops on any broken promise:
//   - a file left alone has no reason given, or a merged one none of the text;
//   - a merged file is not taken again, or merging it again changes it (an
//     installation run twice must leave the file as one run left it);
//   - a merged file does not hold our action's command.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "platform/filemanager/thunar_actions.h"

namespace {

using kv::fuzz::Require;

const kv::ThunarAction kAction{"karvelon-scan-with-karvelon", "Scan with Karvelon", "Scans <these> & \"those\"",
                               "/opt/karvelon/karvelon.png", "'/opt/My '\\''Anti'\\'' 100%/karvelon' -- %F"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const kv::MergedThunarActions merged = kv::MergeThunarAction(file, kAction);
  if (!merged.Text) {
    Require(!merged.Problem.empty());  // left alone, and said why
    return 0;
  }
  Require(merged.Problem.empty());
  Require(merged.Text->find("100%/karvelon' -- %F</command>") != std::string::npos);
  const kv::MergedThunarActions again = kv::MergeThunarAction(std::string_view(*merged.Text), kAction);
  Require(again.Text.has_value());
  Require(*again.Text == *merged.Text);  // an installation run twice leaves what one left
  return 0;
}
