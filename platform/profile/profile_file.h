#pragma once
// A settings file on disk, read and written key by key with the rules of
// Windows initialisation files (see profile_text.h for the text itself).
//
// Nothing is kept open or cached: every read opens, reads and closes the file,
// and every write reads the file, changes one line and replaces the file as a
// whole (see whole_file.h), so other programs writing the same file (the
// installer, the scheduler dialog) are always seen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/whole_file.h"

namespace kv {

class ProfileFile {
 public:
  // Text values are read into a buffer of 1024 characters, so at most this
  // many come back; longer values (and defaults) are cut.
  static constexpr std::size_t kMaxValueLength = 1023;

  explicit ProfileFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // A missing or unreadable file, section or key gives `fallback`.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The value as a number (profile_number.h); a value that is not one gives
  // `fallback`.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const;
  // Any non-zero number is true; a value that is not a number gives `fallback`.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Whether the file holds the key, whatever its value.
  bool Holds(std::string_view section, std::string_view key) const;

  // A missing file is created (its folder is not). A file that exists but
  // cannot be read is not replaced, since its other lines would be lost.
  WriteStatus WriteString(std::string_view section, std::string_view key, std::string_view value) const;
  // Decimal text.
  WriteStatus WriteInteger(std::string_view section, std::string_view key, std::int32_t value) const;
  // "1" or "0".
  WriteStatus WriteBool(std::string_view section, std::string_view key, bool value) const;

  struct Value {
    std::string_view Section;
    std::string_view Key;
    std::string Text;
  };
  // Sets the keys in order with one replacement of the file, so that it holds
  // either all of them or none (the file as it was).
  WriteStatus WriteStrings(std::span<const Value> values) const;

 private:
  std::string path_;
};

}  // namespace kv
