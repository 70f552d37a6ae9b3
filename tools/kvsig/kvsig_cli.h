// The command line of kvsig, apart from main() so tests can run it in-process.
//   kvsig compile SOURCE... -o DIR   write the database compiled from SOURCEs
//   kvsig dump DIR                   print the database in DIR as source text
//   kvsig import [--from PATH]... -o FOLDER   import ClamAV databases (clamav/import_command.h)
// Exit status: 0 done; 1 a source was refused or could not be read, the
// database could not be written or read; 2 a wrong command line; 130 an
// import stopped by SIGINT or SIGTERM.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kv::sig {

int RunKvsig(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kv::sig
