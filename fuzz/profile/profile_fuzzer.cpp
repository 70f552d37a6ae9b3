// Feeds arbitrary settings files to the profile reader and writer, with a
// section, a key and a value taken from the same input (profile_input.h).
// Besides the sanitizers' findings it stops on any broken promise:
//   - a text read and written back unchanged is not byte-identical;
//   - the file reader and the text in memory disagree about a value or a
//     number, or a value comes back longer than the reader's buffer;
//   - setting a key that cannot be stored changes the text or the file;
//   - a key that was set does not read back as its value would in a file of
//     its own, setting it again changes the text again, the text is not a
//     fixed point of reading and writing, or another key changed with it;
//   - the file written by ProfileFile is not the text set in memory;
//   - a number read does not read back from its decimal text.

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/profile/profile_input.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_number.h"
#include "platform/profile/profile_text.h"

namespace {

using kv::fuzz::Require;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("profile_fuzzer");
  return folder;
}

// What a value reads back as in a file that holds only it.
std::optional<std::string> ValueOnItsOwn(std::string_view value) {
  kv::ProfileText alone;
  if (alone.Set("S", "K", value)) return std::nullopt;
  return alone.Find("S", "K");
}

void CheckNumber(const std::optional<std::string>& value) {
  if (!value) return;
  const auto number = kv::ParseProfileInteger(*value);
  if (!number) return;
  Require(kv::ParseProfileInteger(std::to_string(*number)) == number);
}

// The file reader against the text in memory.
void CheckFileReads(const kv::ProfileFile& file, const kv::ProfileText& text, std::string_view section,
                    std::string_view key) {
  const std::string fallback = "\x01 no value";
  const std::optional<std::string> found = text.Find(section, key);
  const std::string read = file.ReadString(section, key, fallback);
  Require(read.size() <= kv::ProfileFile::kMaxValueLength);
  Require(read == (found ? *found : fallback).substr(0, kv::ProfileFile::kMaxValueLength));
  // A number is read from the text as the buffer holds it.
  const std::string held = found ? found->substr(0, kv::ProfileFile::kMaxValueLength) : std::string();
  Require(file.ReadInteger(section, key, -7) == kv::ParseProfileInteger(held).value_or(-7));
  CheckNumber(found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kv::fuzz::ProfileInput input = kv::fuzz::SplitProfileInput(kv::fuzz::AsText({data, size}));
  const std::string path = Folder().Write("settings.ini", input.File);
  const kv::ProfileFile file(path);

  kv::ProfileText text(input.File);
  Require(text.Text() == input.File);
  CheckFileReads(file, text, input.Section, input.Key);

  // Another key of the same section, which setting this one must not touch.
  const std::string otherKey = std::string(input.Key) + "2";
  const std::optional<std::string> otherBefore = text.Find(input.Section, otherKey);

  const std::error_code set = text.Set(input.Section, input.Key, input.Value);
  const kv::WriteStatus written = file.WriteString(input.Section, input.Key, input.Value);
  if (set) {
    Require(text.Text() == input.File);
    Require(!written.Ok() && Folder().Read("settings.ini") == input.File);
    return 0;
  }
  Require(written.Ok());
  const std::string after = text.Text();
  Require(Folder().Read("settings.ini") == after);
  Require(text.Find(input.Section, input.Key) == ValueOnItsOwn(input.Value));
  Require(text.Find(input.Section, otherKey) == otherBefore);
  Require(kv::ProfileText(after).Text() == after);
  Require(!text.Set(input.Section, input.Key, input.Value) && text.Text() == after);
  CheckFileReads(file, text, input.Section, input.Key);
  return 0;
}
