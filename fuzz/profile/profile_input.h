#pragma once
// The layout of one profile_fuzzer input, shared by the fuzzer and the program
// that writes its seeds:
//
//   3 bytes      lengths s, k and v
//   s, k, v      a section, a key and a value to set
//   the rest     the settings file
//
// Lengths that run past the end of the input take what is left.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::fuzz {

struct ProfileInput {
  std::string_view Section, Key, Value, File;
};

inline ProfileInput SplitProfileInput(std::string_view input) {
  std::size_t lengths[3] = {};
  for (std::size_t i = 0; i < 3 && i < input.size(); ++i) lengths[i] = static_cast<std::uint8_t>(input[i]);
  input.remove_prefix(std::min<std::size_t>(3, input.size()));
  const auto take = [&](std::size_t n) {
    const std::string_view part = input.substr(0, n);
    input.remove_prefix(part.size());
    return part;
  };
  ProfileInput parts;
  parts.Section = take(lengths[0]);
  parts.Key = take(lengths[1]);
  parts.Value = take(lengths[2]);
  parts.File = input;
  return parts;
}

inline std::string JoinProfileInput(std::string_view section, std::string_view key, std::string_view value,
                                    std::string_view file) {
  std::string out;
  for (const std::string_view part : {section, key, value}) out += static_cast<char>(std::min<std::size_t>(part.size(), 255));
  out.append(section.substr(0, 255)).append(key.substr(0, 255)).append(value.substr(0, 255)).append(file);
  return out;
}

}  // namespace kv::fuzz
