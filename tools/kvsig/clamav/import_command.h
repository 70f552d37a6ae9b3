#pragma once
// kvsig import [--from PATH]... -o FOLDER
// Exit status: 0 written; 1 a database could not be read or was damaged, or
// the set could not be written (nothing written); 2 a wrong command line;
// 130 stopped by SIGINT or SIGTERM (nothing written).

#include <ostream>
#include <string>
#include <vector>

namespace kv::clamav {

inline constexpr const char* kDefaultClamavFolder = "/var/lib/clamav";

extern const char kImportUsage[];
extern const char kImportHelp[];

// `arguments` starts with "import". SIGINT and SIGTERM ask the import to stop
// while it runs; their handlers are put back afterwards.
int RunImportCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kv::clamav
