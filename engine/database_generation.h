#pragma once
// The generation of the signature database in a program folder: a counter in
// the file "database.gen" beside the database files, which lets a loader tell
// whether the files it read all belong to one release.
//
// An upgrade replaces the database files one rename at a time. Before the
// first rename it makes the generation odd ("changing"), after the last one it
// moves it on to the next even number. A loader reads the generation before
// and after it reads the files: only an even generation that did not move in
// between vouches for them; otherwise it reads them again. A missing file is
// generation 0, so a folder that no upgrade has touched (as setup and the
// Debian package install it) loads as it always did.

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

inline constexpr const char* kDatabaseGenerationFile = "database.gen";

// The generation in `folder` (ending in "/"): 0 without the file; nullopt when
// the file cannot be read or holds anything but a number.
std::optional<std::uint64_t> ReadDatabaseGeneration(const std::string& folder);

// The generation that marks a change from `generation` as in progress, and the
// one that marks it done. An odd generation (a change that never ended) stays
// marked and ends at the next even number.
inline constexpr std::uint64_t ChangingGeneration(std::uint64_t generation) { return generation | 1; }
inline constexpr std::uint64_t ChangedGeneration(std::uint64_t generation) { return (generation | 1) + 1; }

}  // namespace kv
