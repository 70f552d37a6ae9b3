#include "scan/driver/file_scan_pool.h"

#include <chrono>
#include <utility>

#include "engine/window_reader.h"

namespace kv {

namespace {

// How long the calling thread waits for a result before it pumps and looks
// for a stop again: a window that scans this way gets its events handled
// every few milliseconds, as between the files of a single-threaded scan.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(5);

}  // namespace

struct FileScanPool::Worker {
  Worker(const ScanContext& main, const ArchiveLimits& limits) : scanner(context, limits) {
    context.report = &report;
    context.programFolder = main.programFolder;
    context.tempFolder = main.tempFolder;
    context.resource = main.resource;
    context.message = main.message;
    context.options = main.options;
    context.options.StopRequested = false;
    context.imported = main.imported;
    context.engine.database.ShareSignatures(main.engine.database);
    // A name file that will not open here gives empty macro virus names, as
    // it would on a single thread.
    static_cast<void>(context.engine.database.OpenMacroNameFile(main.programFolder));
    SetMatchWindow(context.engine.window, kFileWindowSize, context.engineBuffer.data());
  }

  ReportList report;
  std::vector<PassOverNote> passedOver;  // of the file being scanned
  ScanContext context;
  FileScanner scanner;
  std::thread thread;
};

FileScanPool::FileScanPool(ScanContext& context, const ArchiveLimits& limits, unsigned workers)
    : context_(context), capacity_(kFilesPerWorker * workers) {
  for (unsigned i = 0; i < workers; ++i) {
    auto worker = std::make_unique<Worker>(context, limits);
    // The worker's pump runs on its own thread: it turns the pool's stop into
    // the StopRequested that worker's scanner reads.
    worker->context.callbacks.Pump = [this, &options = worker->context.options] {
      if (stop_.load(std::memory_order_relaxed)) options.StopRequested = true;
    };
    if (context.callbacks.ArchiveProgress) {
      worker->context.callbacks.ArchiveProgress = [this](std::uint64_t bytesOut, std::uint32_t memberSize) {
        const std::lock_guard lock(progressMutex_);
        progress_ = {bytesOut, memberSize, true};
      };
    }
    worker->context.callbacks.PassedOver = [&list = worker->passedOver](const std::string& path,
                                                                        const std::string& reason) {
      list.push_back({path, reason});
    };
    workers_.push_back(std::move(worker));
  }
  for (auto& worker : workers_) worker->thread = std::thread([this, &worker = *worker] { Work(worker); });
}

FileScanPool::~FileScanPool() {
  StopWorkers();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void FileScanPool::StopWorkers() {
  stop_ = true;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  jobQueued_.notify_all();
}

void FileScanPool::Submit(std::string path, std::string name, OpenedFile file) {
  std::unique_lock lock(mutex_);
  while (!stop_ && nextNumber_ - nextDelivered_ >= capacity_) DeliverWaiting(lock);
  if (stop_) return;
  jobs_.push_back({nextNumber_++, std::move(path), std::move(name), std::move(file)});
  lock.unlock();
  jobQueued_.notify_one();
  // Findings show as soon as their turn comes, not only when the queue is full.
  lock.lock();
  if (finished_.contains(nextDelivered_)) DeliverWaiting(lock);
}

void FileScanPool::Finish() {
  std::unique_lock lock(mutex_);
  while (nextDelivered_ < nextNumber_) DeliverWaiting(lock);
}

void FileScanPool::DeliverWaiting(std::unique_lock<std::mutex>& lock) {
  if (!finished_.contains(nextDelivered_)) {
    resultReady_.wait_for(lock, kStopCheckInterval, [this] { return finished_.contains(nextDelivered_); });
  }
  std::vector<Result> ready;
  for (auto at = finished_.find(nextDelivered_); at != finished_.end(); at = finished_.find(nextDelivered_)) {
    ready.push_back(std::move(at->second));
    finished_.erase(at);
    ++nextDelivered_;
  }
  // The report's listeners (kvscan prints each line) and the pump run without
  // the lock, so the workers go on meanwhile.
  lock.unlock();
  for (const Result& result : ready) {
    if (stopDelivered_) break;
    for (const PassOverNote& passed : result.PassedOver) context_.callbacks.PassOver(passed.Path, passed.Reason);
    for (const Line& line : result.Lines) {
      if (context_.report == nullptr) continue;
      context_.report->AddReportEntry(line.Text, line.Detail, line.Flags).Origin = line.Origin;
    }
    context_.counters += result.Counters;
    stopDelivered_ = result.Stopped;
  }
  ShowProgress();
  context_.callbacks.PumpEvents();
  if (context_.options.StopRequested && !stop_) StopWorkers();
  lock.lock();
}

void FileScanPool::ShowProgress() {
  if (!context_.callbacks.ArchiveProgress) return;
  Progress newest;
  {
    const std::lock_guard lock(progressMutex_);
    newest = std::exchange(progress_, {});
  }
  if (newest.Fresh) context_.callbacks.ArchiveProgress(newest.BytesOut, newest.MemberSize);
}

void FileScanPool::Work(Worker& worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      jobQueued_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    Result result = stop_ ? Result{} : Scan(worker, job);
    result.Stopped = stop_;
    job.File = {};  // the descriptor goes back before the result waits its turn
    {
      const std::lock_guard lock(mutex_);
      finished_.emplace(job.Number, std::move(result));
    }
    resultReady_.notify_one();
  }
}

FileScanPool::Result FileScanPool::Scan(Worker& worker, Job& job) {
  worker.context.counters = {};
  worker.report.ClearReport();
  worker.scanner.ClassifyExtension(job.Name);
  worker.scanner.ScanOpenedFile(job.Path, job.File);
  Result result;
  result.PassedOver = std::exchange(worker.passedOver, {});
  result.Counters = worker.context.counters;
  for (std::size_t i = 0; i < worker.report.size(); ++i) {
    const ReportEntry& entry = *worker.report.at(i);
    result.Lines.push_back(
        {std::string(entry.TextOrEmpty()), std::string(entry.DetailOrEmpty()), entry.Flags, entry.Origin});
  }
  worker.report.ClearReport();
  return result;
}

}  // namespace kv
