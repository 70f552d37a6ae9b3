#pragma once
// Ctrl-C and SIGTERM for kvscan: the first one asks the scan to stop, which
// it does within a second, removing its temporary files and printing the
// report so far; kvscan then exits with kExitInterrupted. A second one ends
// the process at once, as the signal would have without kvscan's handler.

namespace kv {

// Installs the handlers for SIGINT and SIGTERM.
void CatchInterruptions();

// True once SIGINT or SIGTERM arrived.
bool Interrupted();

}  // namespace kv
