#pragma once
// The resident scanner: answers every open and every program start on the
// marked file systems before the call returns.
//
// One thread reads the kernel's events, the driver socket, the holders'
// pidfds and the signals; a pool of threads scans. The reading thread
// answers at once whatever needs no scan (the daemon's own opens, a holder's,
// an excluded user or program, a file outside the included paths, a file the
// extension filter would not scan, a file whose verdict is cached) and hands
// the rest to the pool with a deadline. Whoever comes first answers: the
// worker with its verdict, or the reading thread, by the fail mode, once the
// deadline passes. A full queue is answered at once by the fail mode.
//
// A clean file gets an evictable inode ignore mark, so its next open costs the
// kernel nothing; a write or truncate drops it, and so does the close of a
// file that was open for writing (a shared mapping writes without either),
// after which the file is scanned again in the background.
//
// Findings are logged, sent to the journal and to subscribed windows only
// after the open was answered. Closing the groups (exit, crash, kill -9) lets
// every pending open through: the kernel answers for a group that is gone.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "resident/settings/resident_settings.h"

namespace kv {

struct ResidentOptions {
  ResidentSettings Settings;
  std::string ConfigPath = kResidentConfigPath;  // read again on SIGHUP
  std::string SocketPath;                       // empty: no driver socket
  std::string LogFile;                          // empty: no log file
  std::string DefaultProgramFolder;             // when the settings name none
  std::uint16_t Language = 1;                   // of the log's status words
  // Without them every open reaches the daemon and is answered from its cache
  // (the benchmark's comparison).
  bool UseIgnoreMarks = true;
  std::FILE* ReadyOut = stdout;  // gets "ready" once every mark is in place
};

class ResidentDaemon {
 public:
  explicit ResidentDaemon(ResidentOptions options);
  ~ResidentDaemon();
  ResidentDaemon(const ResidentDaemon&) = delete;
  ResidentDaemon& operator=(const ResidentDaemon&) = delete;

  // Loads the database, opens the groups, puts the marks and the socket in
  // place and starts the pool; then says "ready". Empty when it worked, else why not.
  std::string Start();

  // Serves until SIGTERM or SIGINT arrives on `signalFd` (a signalfd for
  // SIGTERM, SIGINT and SIGHUP, which the caller blocked); SIGHUP reloads
  // the settings. Returns the exit status.
  int Run(int signalFd);

 private:
  class Core;
  std::unique_ptr<Core> core_;
};

}  // namespace kv
