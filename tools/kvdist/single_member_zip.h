#pragma once
// Writes a ZIP archive that holds one file, deflated with zlib: a local
// header, the raw DEFLATE data, one central directory header and the end
// record. The member keeps the file's Unix permission bits (made by Unix,
// mode in the external attributes), so programs stay executable when the
// installer unpacks them. The time stamp is fixed, so the same file always
// gives the same archive.

#include <string>
#include <system_error>

namespace kv {

// Archives `sourceFile` as the member `memberName` into a new `zipPath`.
// Files of 4 GiB or more are refused (no ZIP64 here).
std::error_code WriteSingleMemberZip(const std::string& zipPath, const std::string& memberName,
                                     const std::string& sourceFile);

}  // namespace kv
