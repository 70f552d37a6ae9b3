/*
 * Reads and writes key values of an INI-style settings file through ProfileText, reading the whole
 * file again on every call, so no state is kept between calls. Reads give the supplied fallback
 * when the file cannot be read or lacks the key. Writes apply all their changes to one copy of the
 * text and then replace the file once.
 */
#include "platform/profile/profile_file.h"

#include <cerrno>
#include <optional>

#include "platform/profile/profile_number.h"
#include "platform/profile/profile_text.h"

namespace kv {

std::string ProfileFile::ReadString(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  const FileContents file = ReadWholeFile(path_);
  std::optional<std::string> value;
  // Any read error, a missing file included, leads to the fallback.
  if (!file.Error) value = ProfileText(file.Bytes).Find(section, key);
  std::string result = value ? std::move(*value) : std::string(fallback);
  // Both a found value and the fallback are cut to kMaxValueLength bytes.
  if (result.size() > kMaxValueLength) result.resize(kMaxValueLength);
  return result;
}

std::int32_t ProfileFile::ReadInteger(std::string_view section, std::string_view key,
                                      std::int32_t fallback) const {
  // The key is read with an empty fallback, so a missing key or text that ParseProfileInteger
  // refuses yields the integer fallback.
  return ParseProfileInteger(ReadString(section, key, {})).value_or(fallback);
}

bool ProfileFile::Holds(std::string_view section, std::string_view key) const {
  const FileContents file = ReadWholeFile(path_);
  return !file.Error && ProfileText(file.Bytes).Find(section, key).has_value();
}

bool ProfileFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  // Any nonzero integer reads as true. A missing key or non-numeric text gives 1 or 0 according to
  // the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

WriteStatus ProfileFile::WriteString(std::string_view section, std::string_view key,
                                     std::string_view value) const {
  const Value one[] = {{section, key, std::string(value)}};
  return WriteStrings(one);
}

WriteStatus ProfileFile::WriteStrings(std::span<const Value> values) const {
  const FileContents file = ReadWholeFile(path_);
  // A missing file is no error here: the values are set into empty text and a new file is written.
  if (file.Error && file.Error != std::errc::no_such_file_or_directory) {
    return WriteStatus::Failed(path_, file.Error);
  }
  ProfileText text(file.Bytes);
  for (const Value& value : values) {
    // The first value that Set refuses stops the whole call, and the file on disk is left
    // unchanged.
    if (const std::error_code error = text.Set(value.Section, value.Key, value.Text)) {
      return WriteStatus::Failed(path_, error);
    }
  }
  return ReplaceWholeFile(path_, text.Text());
}

WriteStatus ProfileFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) const {
  return WriteString(section, key, std::to_string(value));
}

WriteStatus ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) const {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace kv
