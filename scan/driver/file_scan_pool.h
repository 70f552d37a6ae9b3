#pragma once
// The files of a folder walk scanned by several threads, with the report as
// one thread would have made it.
//
// The walk stays on the calling thread and hands over each file it would scan,
// already open. Each worker has an engine of its own (match window, hits,
// buffer, the macro name file and the names of the last findings) and a file
// scanner of its own, with its own temporary copies; all of them read the one
// signature database the driver loaded. A worker's findings and counts are
// kept with the file's number, and the calling thread adds them to the report
// and the counters strictly in the order the walk met the files, so the report
// is line for line the one a single thread makes; what a worker passed over
// is said on the calling thread too, in the same order. At most kFilesPerWorker
// files per worker are between the walk and the report at any time (each holds
// its open descriptor), so memory and descriptors stay flat however large the
// tree.
//
// The workers call none of the context's callbacks: the calling thread passes
// on what they pass over (in order, as above) and the newest progress of an
// archive member any of them decodes (ScanCallbacks::ArchiveProgress), once
// per wait, so a window shows it from its own thread.
//
// A stop (the context's StopRequested, seen on the calling thread) reaches the
// workers at once: a worker cuts its archive member short and files not yet
// started are dropped. The report then gets the results in order up to and
// including the first file the stop reached, and nothing after it, so that it
// reads as a report that one thread stopped at that file.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_reads.h"
#include "scan/context/scan_context.h"
#include "scan/filescan/file_scanner.h"

namespace kv {

class FileScanPool {
 public:
  static constexpr std::size_t kFilesPerWorker = 4;

  // `context` is the driver's, with its database loaded and its macro name
  // file open; it must outlive the pool.
  FileScanPool(ScanContext& context, const ArchiveLimits& limits, unsigned workers);
  // Stops and joins the workers; results not yet added are dropped.
  ~FileScanPool();
  FileScanPool(const FileScanPool&) = delete;
  FileScanPool& operator=(const FileScanPool&) = delete;

  // Queues `file` (found at `path`, named `name` in its folder). While too
  // many files are in flight, adds finished ones to the report and waits.
  void Submit(std::string path, std::string name, OpenedFile file);
  // Waits for every queued file and adds what is left to the report.
  void Finish();

 private:
  struct Job {
    std::uint64_t Number = 0;
    std::string Path;
    std::string Name;
    OpenedFile File;
  };
  struct Line {
    std::string Text;
    std::string Detail;
    std::uint32_t Flags = 0;
    std::optional<ScannedFileOrigin> Origin;
  };
  struct PassOverNote {
    std::string Path;
    std::string Reason;
  };
  struct Result {
    std::vector<PassOverNote> PassedOver;  // said just before the file's report lines
    std::vector<Line> Lines;
    ScanCounters Counters;
    bool Stopped = false;  // the stop came before the file's scan ended
  };
  struct Worker;

  void Work(Worker& worker);
  Result Scan(Worker& worker, Job& job);
  // On the calling thread: waits up to a moment for a result, then adds every
  // result whose turn has come; notices a stop.
  void DeliverWaiting(std::unique_lock<std::mutex>& lock);
  void StopWorkers();
  // On the calling thread: the newest member progress, if any came since.
  void ShowProgress();

  ScanContext& context_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t capacity_ = 0;

  std::mutex mutex_;
  std::condition_variable jobQueued_;
  std::condition_variable resultReady_;
  std::deque<Job> jobs_;
  std::map<std::uint64_t, Result> finished_;
  std::uint64_t nextNumber_ = 0;     // given to the next file submitted
  std::uint64_t nextDelivered_ = 0;  // the file whose result is added next
  bool closing_ = false;
  bool stopDelivered_ = false;  // a stopped file's result was added: nothing more is
  std::atomic<bool> stop_ = false;  // read by the workers once per decoded window

  // The newest member progress of any worker; its own lock, taken once per
  // decoded window.
  struct Progress {
    std::uint64_t BytesOut = 0;
    std::uint32_t MemberSize = 0;
    bool Fresh = false;
  };
  std::mutex progressMutex_;
  Progress progress_;
};

}  // namespace kv
