#pragma once
// Whole files read and written in one call. A file that cannot be written or
// read throws, so a fixture that did not land fails the test where it
// happened instead of showing up later as a puzzling difference.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// Creates or replaces the file at `path` (its folder must exist).
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

std::string ReadFile(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

// Whether anything stands at `path`; a link counts even when what it names is gone.
bool Exists(const std::filesystem::path& path);

}  // namespace kv::test
