/*
 * Parses the folder's generation file as one unsigned decimal number, allowing a single trailing
 * newline.
 */
#include "engine/database_generation.h"

#include <charconv>
#include <string_view>

#include "platform/files/whole_file.h"

namespace kv {

std::optional<std::uint64_t> ReadDatabaseGeneration(const std::string& folder) {
  const FileContents file = ReadWholeFile(folder + kDatabaseGenerationFile, 64);
  if (file.Error == std::errc::no_such_file_or_directory) return 0;
  if (file.Error) return std::nullopt;
  std::string_view digits = file.Bytes;
  if (digits.ends_with('\n')) digits.remove_suffix(1);
  std::uint64_t generation = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), generation);
  // Rejects an empty file, a value too large for 64 bits and any trailing text: "12\n" gives 12,
  // but "12 \n" or "" gives nullopt.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return generation;
}

}  // namespace kv
