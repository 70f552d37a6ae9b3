#pragma once
// Free space on the file system that would hold a folder. The folder need not
// exist yet (an installer asks before it creates its destination): the nearest
// folder above it that does exist stands for it, since a new folder is made on
// the file system of its parent.

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// `path` itself when it is an existing folder, else its nearest existing
// ancestor folder. nullopt for an empty or relative path, which names no
// file system. Symbolic links are followed, as the kernel does when the
// folder is later made.
std::optional<std::string> NearestExistingFolder(const std::string& path);

// The bytes an unprivileged user may still write on the file system of
// `folder` (statvfs: available blocks times the fragment size); nullopt when
// the system cannot tell.
std::optional<std::uint64_t> FreeBytesOfFolder(const std::string& folder);

// The two together: the free bytes for a folder to be made at `path`, 0 when
// the path is empty or relative or the system cannot tell.
std::uint64_t FreeBytesFor(const std::string& path);

}  // namespace kv
