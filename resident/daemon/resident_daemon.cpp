/*
 * Runs the resident scanner. A fanotify permission group marks whole file systems, so each open or
 * program start waits for an answer, and a notification group reports files closed after writing.
 * Run's poll loop on the main thread settles each open by process, place, name or cached verdict;
 * every other open is queued as a Job, with an id in pending_ and a deadline. Worker threads scan
 * the queue, and whichever of the worker or AnswerOverdue first removes the id from pending_
 * answers the open. Findings reach the main thread through findings_ and the eventfd wake_; SIGHUP
 * rereads settings, and any other signal shuts down.
 */
#include "resident/daemon/resident_daemon.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"
#include "platform/fanotify/fanotify_group.h"
#include "platform/files/file_reads.h"
#include "platform/mounts/mounts.h"
#include "platform/paths/paths.h"
#include "platform/systemd/systemd_service.h"
#include "report/log_file.h"
#include "resident/daemon/process_facts.h"
#include "resident/daemon/resident_finding.h"
#include "resident/daemon/verdict_cache.h"
#include "resident/holds/driver_socket.h"
#include "resident/holds/hold_table.h"
#include "scan/context/scan_context.h"
#include "scan/filescan/extension_patterns.h"
#include "scan/filescan/file_scanner.h"
#include "scan/imported/imported_signatures.h"

namespace kv {

namespace {

using Clock = std::chrono::steady_clock;

// Serves both as the mark mask and as the ignore mask, so a clean verdict skips both later opens
// and later starts of the file.
constexpr std::uint64_t kPermissionMask = FAN_OPEN_PERM | FAN_OPEN_EXEC_PERM;
#ifndef FAN_MARK_EVICTABLE
// Used only when the system headers lack the flag. Ignore asks for it anyway and, if the kernel
// refuses the mark, falls back to IgnoreInode.
#define FAN_MARK_EVICTABLE 0x00000200
#endif
// Files waiting for a worker; past this an open is answered by the fail mode
// at once rather than wait behind a queue it cannot get through in time.
constexpr std::size_t kMaxQueuedOpens = 4096;
// When this many rescans are queued, a further close-write is counted in RescansDropped and not
// scanned.
constexpr std::size_t kMaxQueuedRescans = 4096;
// recent_ keeps only this many subscriber lines, which StatusText reports.
constexpr std::size_t kRecentFindings = 20;
// Subscribe requests beyond this count are not kept.
constexpr std::size_t kMaxSubscribers = 32;
// Any report entry with one of these flags makes the scan a finding; the first such entry's detail
// becomes the signature.
constexpr std::uint32_t kFindingFlags = ReportFlags::rfInfectedFile | ReportFlags::rfInfectedMember |
                                        ReportFlags::rfInfectedArchive | ReportFlags::rfAutoMacro |
                                        ReportFlags::rfMacroVirus;

// Text after the last slash: "/a/b.exe" gives "b.exe", and a path with no slash is returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the message both to stderr and to the journal, flattened to one line.
void Say(int priority, const std::string& text) {
  std::fprintf(stderr, "kvresident: %s\n", OneLine(text).c_str());
  SendJournalEntry(priority, OneLine(text), {});
}

// Atomic because the main thread and the workers increment them; StatusText reads them without
// taking the mutex.
struct Counters {
  std::atomic<std::uint64_t> Opens{0};
  std::atomic<std::uint64_t> Scanned{0};
  std::atomic<std::uint64_t> Denied{0};
  std::atomic<std::uint64_t> Skipped{0};  // the filter or the paths let them through
  std::atomic<std::uint64_t> Cached{0};
  std::atomic<std::uint64_t> Held{0};
  std::atomic<std::uint64_t> TimedOut{0};
  std::atomic<std::uint64_t> QueueFull{0};
  std::atomic<std::uint64_t> Rescans{0};
  std::atomic<std::uint64_t> RescansDropped{0};
};

// Owns the descriptor from the event, which moves with the job through the queue into the scan and
// closes when the job is destroyed.
struct Job {
  std::uint64_t Id = 0;  // 0: a rescan, nobody waits for its answer
  Descriptor File;
  std::string Path;
  pid_t Pid = 0;
  FileIdentity Identity;
  FileKind Kind = FileKind::Plain;
};

}  // namespace

class ResidentDaemon::Core {
 public:
  explicit Core(ResidentOptions options) : options_(std::move(options)) {}
  ~Core() { Shutdown(); }

  std::string Start();
  int Run(int signalFd);

 private:
  // Each worker scans with its own ScanContext built from main_: folders, messages, options and
  // imported set are taken over, signatures are shared, and the macro name file is opened again.
  // context is declared before scanner, so it exists when scanner is built on it.
  struct Worker {
    Worker(const ScanContext& main, std::atomic<bool>& stop) : scanner(context) {
      context.programFolder = main.programFolder;
      context.tempFolder = main.tempFolder;
      context.message = main.message;
      context.options = main.options;
      context.imported = main.imported;
      context.engine.database.ShareSignatures(main.engine.database);
      static_cast<void>(context.engine.database.OpenMacroNameFile(main.programFolder));
      SetMatchWindow(context.engine.window, kFileWindowSize, context.engineBuffer.data());
      // The scan calls Pump while it runs. Once StopWorkers sets the flag, Pump raises
      // StopRequested in this worker's options, so a long scan ends and the thread can be joined.
      context.callbacks.Pump = [&stop, &options = context.options] {
        if (stop.load(std::memory_order_relaxed)) options.StopRequested = true;
      };
      // What a worker passes over is the scan's own business: the open is
      // answered by the verdict on what could be read.
      context.callbacks.PassedOver = [](const std::string&, const std::string&) {};
    }
    ScanContext context;
    FileScanner scanner;
    // Read by WorkersHealthy to detect a scan stuck longer than the watchdog interval.
    std::atomic<std::int64_t> busySince{0};  // steady ticks; 0 while idle
    std::thread thread;
  };

  // Settings that the reading thread and the workers read.
  ScanOptions FilterOptions() const;
  std::string ApplyMarks();
  void ClearMarks();
  void StartWorkers();
  void StopWorkers();
  void Work(Worker& worker);
  void Scan(Worker& worker, Job& job);

  void OnPermissionEvent(FanotifyEvent& event);
  void OnCloseWrite(FanotifyEvent& event);
  // A verdict on the content: the ignore mark goes first, so that a write
  // between the answer and the mark cannot leave a stale mark behind.
  void Answer(int fd, bool allow, std::uint64_t ignoreMask);
  // A decision by name or place, which no write changes: the open goes on
  // first, the mark after.
  void AnswerThenIgnore(int fd, std::uint64_t ignoreMask);
  void Ignore(int fd, std::uint64_t ignoreMask);
  bool InScope(const std::string& path) const;
  bool ExcludedProcess(pid_t pid) const;
  // Whoever calls it first for `id` answers the open.
  bool TakeAnswer(std::uint64_t id);
  void AnswerOverdue();
  void AddFinding(ResidentFinding finding);
  void RecordFindings();
  void ServeSocket();
  std::string StatusText() const;
  void Reload();
  bool WorkersHealthy() const;
  void Shutdown();
  Clock::time_point NextWake() const;

  ResidentOptions options_;
  // The template for each worker's context; Start and Reload fill it before workers are made from
  // it.
  ScanContext main_;
  StatusWords words_;
  std::optional<ImportedSetWatch> imported_;
  FanotifyGroup permission_;
  FanotifyGroup notification_;
  // The places actually marked, one for each file system; ClearMarks removes exactly these.
  std::vector<std::string> marked_;
  DriverSocket socket_;
  HoldTable holds_;
  std::vector<Descriptor> subscribers_;
  VerdictCache cache_;
  Counters counters_;
  Descriptor wake_;  // eventfd: a worker has findings to record
  // Opens by this process are allowed at once; scanning archive members opens copies that would
  // otherwise wait on this same process.
  pid_t self_ = ::getpid();

  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stopWorkers_{false};
  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable queued_;
  std::deque<Job> opens_;
  std::deque<Job> rescans_;
  // Device and inode of every queued rescan, so a file closed many times is queued only once until
  // a worker takes it.
  std::set<std::pair<std::uint64_t, std::uint64_t>> rescanQueued_;
  struct Pending {
    int Fd = -1;
    std::string Path;
    pid_t Pid = 0;
  };
  // An id is present only while its open is still unanswered; removing it is what claims the right
  // to answer.
  std::unordered_map<std::uint64_t, Pending> pending_;
  // Pushed in arrival order with the budget added, so AnswerOverdue only looks at the front.
  std::deque<std::pair<Clock::time_point, std::uint64_t>> deadlines_;
  // Starts at 1 because a Job with Id 0 is a rescan.
  std::uint64_t nextId_ = 1;
  std::vector<ResidentFinding> findings_;
  std::deque<std::string> recent_;
  // Shutdown can be reached both from Run and from the destructor; this makes it run once.
  bool shutDown_ = false;
};

ResidentDaemon::ResidentDaemon(ResidentOptions options) : core_(std::make_unique<Core>(std::move(options))) {}
ResidentDaemon::~ResidentDaemon() = default;
std::string ResidentDaemon::Start() { return core_->Start(); }
int ResidentDaemon::Run(int signalFd) { return core_->Run(signalFd); }

ScanOptions ResidentDaemon::Core::FilterOptions() const {
  ScanOptions options;
  options.CheckArchives = true;
  options.FilterActive = true;
  options.AllFiles = options_.Settings.AllFiles;
  options.ExtensionPatterns = kCommandRunPatterns;
  return options;
}

// Returns "" on success or a problem text. Workers start before the marks are applied, and the
// marks come last: from then on, opens on marked file systems wait for answers that only Run
// gives.
std::string ResidentDaemon::Core::Start() {
  const ResidentSettings& settings = options_.Settings;
  main_.programFolder = settings.ProgramFolder.empty() ? options_.DefaultProgramFolder : settings.ProgramFolder;
  try {
    main_.tempFolder = TempFolder();
  } catch (const std::exception& error) {
    return std::string("no folder for temporary files: ") + error.what();
  }
  if (main_.engine.database.LoadSignatures(main_.programFolder) != LoadResult::Ok) {
    return main_.programFolder + ": the signature database cannot be loaded";
  }
  if (!main_.engine.database.OpenMacroNameFile(main_.programFolder)) {
    return main_.programFolder + ": tbl02.nam cannot be opened";
  }
  // Only three status words are read here; the others stay empty, so ReportEntryText skips To.
  MessageCatalogue catalogue(main_.programFolder + kLanguageFileName);
  catalogue.SetLanguageNumber(options_.Language);
  words_.Infected = catalogue.GetDisplayText(msg::kStatusInfected);
  words_.InfectedArchive = catalogue.GetDisplayText(msg::kStatusInfectedArchive);
  words_.AutoMacro = catalogue.GetDisplayText(msg::kStatusAutoMacro);
  main_.message = DisplayTextLookup(catalogue);
  imported_.emplace(ImportedSetPlaces(main_.programFolder));
  bool newProblem = false;
  const LoadedImportedSet& loaded = imported_->Refresh(newProblem);
  if (newProblem) Say(LOG_WARNING, loaded.path + ": imported signatures not used: " + loaded.problem);
  main_.imported = loaded.set;
  main_.options = FilterOptions();

  std::error_code error;
  permission_ = FanotifyGroup::Open(FanotifyGroup::Kind::Permission, error);
  if (error) return "fanotify (permission events): " + error.message();
  notification_ = FanotifyGroup::Open(FanotifyGroup::Kind::Notification, error);
  if (error) return "fanotify (notification events): " + error.message();
  // Non-blocking, so RecordFindings' read returns at once even when no wake is pending.
  wake_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake_.IsOpen()) return "eventfd failed";
  if (!options_.SocketPath.empty()) {
    if (const std::error_code listened = socket_.Listen(options_.SocketPath)) {
      return options_.SocketPath + ": " + listened.message();
    }
  }
  StartWorkers();
  if (std::string problem = ApplyMarks(); !problem.empty()) return problem;
  if (options_.ReadyOut != nullptr) {
    std::fputs("ready\n", options_.ReadyOut);
    std::fflush(options_.ReadyOut);
  }
  NotifySystemd("READY=1\nSTATUS=marks in place");
  return {};
}

// With no Include list, every scannable mount not under an Exclude folder is marked. The devices
// set marks each file system once: Include "/home" and "/home/x" on one device mark only "/home".
// With Include given, a failed permission mark is fatal; otherwise it is only a warning.
std::string ResidentDaemon::Core::ApplyMarks() {
  const ResidentSettings& settings = options_.Settings;
  std::vector<std::string> places = settings.Include;
  if (places.empty()) {
    for (const std::string& mount : ScannableMountPoints(ReadMountPoints())) {
      std::string clean = mount;
      while (clean.size() > 1 && clean.ends_with('/')) clean.pop_back();
      bool excluded = false;
      for (const std::string& folder : settings.Exclude) excluded = excluded || IsUnder(clean, folder);
      if (!excluded) places.push_back(clean);
    }
  }
  std::set<dev_t> devices;
  for (const std::string& place : places) {
    struct stat status{};
    if (::stat(place.c_str(), &status) != 0) {
      Say(LOG_WARNING, place + ": not marked: it cannot be reached");
      continue;
    }
    if (!devices.insert(status.st_dev).second) continue;
    if (const std::error_code error = permission_.MarkFileSystem(place, kPermissionMask)) {
      if (!settings.Include.empty()) return place + ": cannot be marked: " + error.message();
      Say(LOG_WARNING, place + ": not marked: " + error.message());
      continue;
    }
    // Without this mark, rewritten files keep their ignore marks and cached verdicts, yet the open
    // is still guarded, so failure is only a warning.
    if (const std::error_code error = notification_.MarkFileSystem(place, FAN_CLOSE_WRITE)) {
      Say(LOG_WARNING, place + ": written files not watched: " + error.message());
    }
    marked_.push_back(place);
  }
  if (marked_.empty()) return "no file system could be marked";
  return {};
}

// After this, no file system is marked until ApplyMarks runs again.
void ResidentDaemon::Core::ClearMarks() {
  for (const std::string& place : marked_) {
    static_cast<void>(permission_.UnmarkFileSystem(place, kPermissionMask));
    static_cast<void>(notification_.UnmarkFileSystem(place, FAN_CLOSE_WRITE));
  }
  marked_.clear();
  // The ignore marks were set by the old settings (a filter since widened).
  static_cast<void>(::fanotify_mark(permission_.Fd(), FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr));
}

// All workers exist before any thread starts. Each thread holds a reference to its heap-held
// Worker, which does not move when workers_ grows.
void ResidentDaemon::Core::StartWorkers() {
  stopWorkers_ = false;
  for (unsigned i = 0; i < options_.Settings.Threads; ++i) {
    workers_.push_back(std::make_unique<Worker>(main_, stopWorkers_));
  }
  for (auto& worker : workers_) worker->thread = std::thread([this, &worker = *worker] { Work(worker); });
}

// Jobs still queued stay queued; Shutdown clears them, and after a reload new workers take them.
void ResidentDaemon::Core::StopWorkers() {
  stopWorkers_ = true;
  queued_.notify_all();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
  workers_.clear();
}

void ResidentDaemon::Core::Work(Worker& worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // The stop flag wins over queued jobs, so StopWorkers returns without draining the queues.
      queued_.wait(lock, [this] { return stopWorkers_ || !opens_.empty() || !rescans_.empty(); });
      if (stopWorkers_) return;
      // An open someone waits for goes before a rescan.
      std::deque<Job>& from = opens_.empty() ? rescans_ : opens_;
      job = std::move(from.front());
      from.pop_front();
      // Removing the key on take lets a close-write during this scan queue the file again.
      if (job.Id == 0) rescanQueued_.erase({job.Identity.Device, job.Identity.Inode});
      // An open whose answer already went (its budget ran out) is not scanned:
      // the next open of the file will be.
      if (job.Id != 0 && !pending_.contains(job.Id)) continue;
    }
    worker.busySince = Clock::now().time_since_epoch().count();
    Scan(worker, job);
    worker.busySince = 0;
  }
}

// Runs one job to its verdict, caches it when the scan finished, answers the open if this call
// claims it, and passes an infection on through AddFinding.
void ResidentDaemon::Core::Scan(Worker& worker, Job& job) {
  ReportList report;
  worker.context.report = &report;
  worker.context.counters = {};
  worker.context.options.StopRequested = false;
  // Folder part with its trailing slash: "/srv/a.exe" gives "/srv/". A path with no slash gives
  // "", since npos plus one is zero.
  worker.context.resource = job.Path.substr(0, job.Path.rfind('/') + 1);
  worker.scanner.SetKind(job.Kind);
  OpenedFile file{std::move(job.File), job.Identity.Size, {}};
  worker.scanner.ScanOpenedFile(job.Path, file);
  // The descriptor comes back into the job because the permission answer must name it.
  job.File = std::move(file.File);
  worker.context.report = nullptr;
  counters_.Scanned++;

  ResidentFinding finding;
  for (std::size_t i = 0; i < report.size(); ++i) {
    const ReportEntry& entry = *report.at(i);
    // A finding is any entry with a finding flag; the signature comes from the first such entry,
    // and every entry's line is kept for the log.
    if ((entry.Flags & kFindingFlags) != 0 && finding.Signature.empty()) finding.Signature = entry.DetailOrEmpty();
    finding.Lines.push_back({std::string(entry.TextOrEmpty()), std::string(entry.DetailOrEmpty()), entry.Flags});
    if ((entry.Flags & kFindingFlags) != 0 && finding.Path.empty()) finding.Path = job.Path;
  }
  const bool infected = !finding.Path.empty();
  // Infected but without a detail, the signature is "?", so cache and log still have one.
  if (finding.Signature.empty() && infected) finding.Signature = "?";
  // A stopped scan proves nothing: it is neither kept nor trusted.
  const bool complete = !worker.context.options.StopRequested;
  if (complete) cache_.Keep(job.Identity, {infected, finding.Signature});

  bool answeredHere = false;
  // If TakeAnswer fails, AnswerOverdue already answered the open; the finding is then recorded as
  // Allowed.
  if (job.Id != 0 && TakeAnswer(job.Id)) {
    answeredHere = true;
    const bool ignore = !infected && complete && options_.UseIgnoreMarks;
    // An unfinished scan allows the open. Only a complete clean scan sets an ignore mark.
    Answer(job.File.Get(), !infected || !complete, ignore ? kPermissionMask : 0);
    if (infected) counters_.Denied++;
  }
  if (!infected) return;
  finding.Kind = job.Id == 0 ? ResidentFinding::When::Background
                 : answeredHere ? ResidentFinding::When::Denied
                                : ResidentFinding::When::Allowed;
  finding.Pid = job.Pid;
  AddFinding(std::move(finding));
}

// The ignore mark is set only for an allowed file, and before the answer.
void ResidentDaemon::Core::Answer(int fd, bool allow, std::uint64_t ignoreMask) {
  if (allow && ignoreMask != 0 && options_.UseIgnoreMarks) Ignore(fd, ignoreMask);
  static_cast<void>(permission_.Answer(fd, allow));
}

void ResidentDaemon::Core::AnswerThenIgnore(int fd, std::uint64_t ignoreMask) {
  static_cast<void>(permission_.Answer(fd, true));
  if (options_.UseIgnoreMarks) Ignore(fd, ignoreMask);
}

// When the kernel refuses the evictable flag, IgnoreInode is tried; its result is ignored, so a
// failed mark only means the next open is checked again.
void ResidentDaemon::Core::Ignore(int fd, std::uint64_t ignoreMask) {
  // Evictable: an ignore mark must not pin the inode in memory.
  if (::fanotify_mark(permission_.Fd(), FAN_MARK_ADD | FAN_MARK_IGNORED_MASK | FAN_MARK_EVICTABLE, ignoreMask, fd,
                      nullptr) != 0) {
    static_cast<void>(permission_.IgnoreInode(fd, ignoreMask));
  }
}

// erase returns 1 only for the first caller with a given id, so each open is answered once.
bool ResidentDaemon::Core::TakeAnswer(std::uint64_t id) {
  const std::lock_guard lock(mutex_);
  return pending_.erase(id) == 1;
}

// A path that could not be found counts as in scope. Exclude wins over Include: with Include
// "/home" and Exclude "/home/tmp", "/home/tmp/a" is out, "/home/b" is in and "/etc/x" is out.
bool ResidentDaemon::Core::InScope(const std::string& path) const {
  const ResidentSettings& settings = options_.Settings;
  if (path.empty()) return true;
  for (const std::string& folder : settings.Exclude) {
    if (IsUnder(path, folder)) return false;
  }
  if (settings.Include.empty()) return true;
  for (const std::string& folder : settings.Include) {
    if (IsUnder(path, folder)) return true;
  }
  return false;
}

// A process whose user cannot be read is not excluded by user. Its program then reads as "", which
// matches only an empty ExcludePrograms entry.
bool ResidentDaemon::Core::ExcludedProcess(pid_t pid) const {
  const ResidentSettings& settings = options_.Settings;
  if (!settings.ExcludeUsers.empty()) {
    if (const auto uid = UserOfProcess(pid)) {
      for (uid_t excluded : settings.ExcludeUsers) {
        if (excluded == *uid) return true;
      }
    }
  }
  if (!settings.ExcludePrograms.empty()) {
    const std::string program = ProgramOfProcess(pid);
    for (const std::string& excluded : settings.ExcludePrograms) {
      if (program == excluded) return true;
    }
  }
  return false;
}

// Cheap checks come first (own pid, holds, excluded process, place, name), then fstat and the
// cache. Only a cache miss reaches the queue, where a worker or the deadline answers it.
void ResidentDaemon::Core::OnPermissionEvent(FanotifyEvent& event) {
  const int fd = event.File.Get();
  if (fd < 0) return;
  counters_.Opens++;
  // The daemon's own opens (copies of archive members) must never wait on itself.
  if (event.Pid == self_) return Answer(fd, true, 0);
  if (holds_.Holds(event.Pid)) {
    counters_.Held++;
    return Answer(fd, true, 0);
  }
  if (ExcludedProcess(event.Pid)) {
    counters_.Skipped++;
    return Answer(fd, true, 0);
  }
  // What the name or the place decides costs no more than the name: most
  // opens end here.
  std::string path = PathOfDescriptor(fd);
  if (!InScope(path)) {
    counters_.Skipped++;
    return AnswerThenIgnore(fd, kPermissionMask);
  }
  const bool exec = (event.Mask & FAN_OPEN_EXEC_PERM) != 0;
  const std::optional<FileKind> kind = KindByExtension(BaseName(path), kCommandRunPatterns, true);
  // A start as a program is always scanned, even with an unlisted name.
  if (!kind && !options_.Settings.AllFiles && !exec) {
    // Only opens are ignored: the same file started as a program is scanned.
    counters_.Skipped++;
    return AnswerThenIgnore(fd, FAN_OPEN_PERM);
  }
  struct stat status{};
  // Directories, devices and unreadable files are allowed without an ignore mark.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return Answer(fd, true, 0);
  const FileIdentity identity = FileIdentity::Of(status);
  if (const auto verdict = cache_.Find(identity)) {
    counters_.Cached++;
    // Answer sets the ignore mark only when the cached verdict allows the open.
    Answer(fd, !verdict->Infected, kPermissionMask);
    if (verdict->Infected) {
      counters_.Denied++;
      ResidentFinding finding;
      finding.Path = std::move(path);
      finding.Signature = verdict->Signature;
      finding.Pid = event.Pid;
      AddFinding(std::move(finding));
    }
    return;
  }
  {
    std::unique_lock lock(mutex_);
    if (opens_.size() < kMaxQueuedOpens) {
      const std::uint64_t id = nextId_++;
      // pending_ keeps the raw descriptor for AnswerOverdue, while the Job below takes ownership
      // of it.
      pending_[id] = {fd, path, event.Pid};
      deadlines_.emplace_back(Clock::now() + options_.Settings.TimeBudget, id);
      opens_.push_back({id, std::move(event.File), std::move(path), event.Pid, identity, kind.value_or(FileKind::Plain)});
      lock.unlock();
      queued_.notify_one();
      return;
    }
  }
  // The queue is full: FailClosed decides at once whether the open is denied or allowed.
  counters_.QueueFull++;
  Answer(fd, !options_.Settings.FailClosed, 0);
}

// Fires for every regular file written and closed on a marked file system, even when rescans are
// off, so stale ignore marks and cached verdicts go.
void ResidentDaemon::Core::OnCloseWrite(FanotifyEvent& event) {
  const int fd = event.File.Get();
  if (fd < 0 || event.Pid == self_) return;
  struct stat status{};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  // A shared mapping changes a file without the write that would drop its
  // ignore mark: the close drops it.
  static_cast<void>(permission_.StopIgnoringInode(fd, kPermissionMask));
  cache_.Forget(status.st_dev, status.st_ino);
  if (!options_.Settings.ScanOnCloseWrite) return;
  std::string path = PathOfDescriptor(fd);
  if (!InScope(path)) return;
  const std::optional<FileKind> kind = KindByExtension(BaseName(path), kCommandRunPatterns, true);
  if (!kind && !options_.Settings.AllFiles) return;
  const std::lock_guard lock(mutex_);
  // Already queued: the queued job will read the new content anyway.
  if (!rescanQueued_.insert({status.st_dev, status.st_ino}).second) return;
  if (rescans_.size() >= kMaxQueuedRescans) {
    rescanQueued_.erase({status.st_dev, status.st_ino});
    counters_.RescansDropped++;
    return;
  }
  counters_.Rescans++;
  // Id 0: no open waits for this verdict. A finding from it is recorded as Background.
  rescans_.push_back({0, std::move(event.File), std::move(path), event.Pid, FileIdentity::Of(status),
                      kind.value_or(FileKind::Plain)});
  queued_.notify_one();
}

// Answers by FailClosed every pending open whose deadline has passed; each one is then logged
// outside the lock.
void ResidentDaemon::Core::AnswerOverdue() {
  const auto now = Clock::now();
  std::vector<Pending> overdue;
  {
    // Answered under the lock: the job's descriptor (which the answer names)
    // is only closed after its worker found the answer gone, under this lock.
    const std::lock_guard lock(mutex_);
    // Fronts whose id is gone were answered by a worker; they are popped without an answer.
    while (!deadlines_.empty() && deadlines_.front().first <= now) {
      const auto found = pending_.find(deadlines_.front().second);
      if (found != pending_.end()) {
        static_cast<void>(permission_.Answer(found->second.Fd, !options_.Settings.FailClosed));
        counters_.TimedOut++;
        overdue.push_back(std::move(found->second));
        pending_.erase(found);
      }
      deadlines_.pop_front();
    }
    // Answered ones leave their deadline behind; drop those at the front.
    while (!deadlines_.empty() && !pending_.contains(deadlines_.front().second)) deadlines_.pop_front();
  }
  for (const Pending& late : overdue) {
    Say(LOG_WARNING, late.Path + ": not scanned within the time budget: open " +
                         (options_.Settings.FailClosed ? "denied" : "allowed"));
    if (options_.LogFile.empty()) continue;
    ReportList report;
    report.AddReportEntry(late.Path, "not scanned within the time budget", ReportFlags::rfNotScanned);
    static_cast<void>(AppendLog(options_.LogFile, report, words_));
  }
}

// Called from workers and the main thread alike. Writing 1 to the eventfd makes wake_ readable, so
// Run's poll calls RecordFindings.
void ResidentDaemon::Core::AddFinding(ResidentFinding finding) {
  {
    const std::lock_guard lock(mutex_);
    findings_.push_back(std::move(finding));
  }
  const std::uint64_t one = 1;
  static_cast<void>(::write(wake_.Get(), &one, sizeof(one)));
}

// Reading the eventfd resets its counter; the swap empties findings_ under the lock, so workers
// can add more while these are logged.
void ResidentDaemon::Core::RecordFindings() {
  std::uint64_t count = 0;
  static_cast<void>(::read(wake_.Get(), &count, sizeof(count)));
  std::vector<ResidentFinding> findings;
  {
    const std::lock_guard lock(mutex_);
    findings.swap(findings_);
  }
  for (ResidentFinding& finding : findings) {
    // Looked up now, when the process may have ended: Uid then stays unset and Program is "".
    if (const auto uid = UserOfProcess(finding.Pid)) finding.Uid = *uid;
    finding.Program = ProgramOfProcess(finding.Pid);
    // Cache hits carry no report lines; one line is made from path and signature so the log still
    // gets an entry.
    if (finding.Lines.empty()) finding.Lines.push_back({finding.Path, finding.Signature, ReportFlags::rfInfectedFile});
    if (std::string problem = RecordFinding(finding, options_.LogFile, words_); !problem.empty()) {
      Say(LOG_ERR, "the log cannot be written: " + problem);
    }
    const std::string line = SubscriberLine(finding);
    // A subscriber that cannot take the line without waiting is dropped.
    std::erase_if(subscribers_, [&](const Descriptor& subscriber) { return !SendWithoutWaiting(subscriber.Get(), line); });
    recent_.push_back(line);
    if (recent_.size() > kRecentFindings) recent_.pop_front();
  }
}

// Runs on the main thread, the only thread that touches holds_ and subscribers_.
void ResidentDaemon::Core::ServeSocket() {
  for (DriverRequest& request : socket_.Serve()) {
    switch (request.Code) {
      case kDriverCodeHold:
        holds_.Hold(request.Pid, std::move(request.Pidfd));
        // One byte of value 1 acknowledges a hold or release.
        static_cast<void>(SendWithoutWaiting(request.Connection.Get(), std::string(1, '\1')));
        break;
      case kDriverCodeRelease:
        holds_.Release(request.Pid);
        static_cast<void>(SendWithoutWaiting(request.Connection.Get(), std::string(1, '\1')));
        break;
      case kDriverCodeSubscribe:
        if (subscribers_.size() < kMaxSubscribers) subscribers_.push_back(std::move(request.Connection));
        break;
      case kDriverCodeStatus: static_cast<void>(SendWithoutWaiting(request.Connection.Get(), StatusText())); break;
      default: break;
    }
  }
}

// Called only from ServeSocket on the main thread, which alone changes marked_ and recent_.
std::string ResidentDaemon::Core::StatusText() const {
  std::string text = "running: pid " + std::to_string(self_) + "\n";
  for (const std::string& place : marked_) text += "marked: " + OneLine(place) + "\n";
  const auto line = [&](const char* name, const std::atomic<std::uint64_t>& value) {
    text += std::string(name) + ": " + std::to_string(value.load()) + "\n";
  };
  line("opens", counters_.Opens);
  line("scanned", counters_.Scanned);
  line("denied", counters_.Denied);
  line("skipped", counters_.Skipped);
  line("cached", counters_.Cached);
  line("held", counters_.Held);
  line("timed out", counters_.TimedOut);
  line("queue full", counters_.QueueFull);
  line("rescans", counters_.Rescans);
  line("rescans dropped", counters_.RescansDropped);
  text += "holders: " + std::to_string(holds_.Count()) + "\n";
  for (const std::string& recent : recent_) text += "found: " + recent;
  return text;
}

// Unchanged settings change nothing. Otherwise workers stop and marks are cleared before the new
// settings apply, the cache is cleared because old verdicts came from other options, and a failed
// ApplyMarks is only logged.
void ResidentDaemon::Core::Reload() {
  const ResidentSettingsResult read = ReadResidentSettings(options_.ConfigPath);
  if (!read.Settings) {
    Say(LOG_ERR, "settings kept as they were: " + read.Problem);
    return;
  }
  if (*read.Settings == options_.Settings) return;
  StopWorkers();
  ClearMarks();
  options_.Settings = *read.Settings;
  main_.options = FilterOptions();
  bool newProblem = false;
  const LoadedImportedSet& loaded = imported_->Refresh(newProblem);
  if (newProblem) Say(LOG_WARNING, loaded.path + ": imported signatures not used: " + loaded.problem);
  main_.imported = loaded.set;
  cache_.Clear();
  StartWorkers();
  if (std::string problem = ApplyMarks(); !problem.empty()) Say(LOG_ERR, problem);
  Say(LOG_INFO, "settings read again");
}

// Busy times and the limit are both in steady clock ticks. A worker busy longer than one watchdog
// interval counts as stalled; without a watchdog, the workers always count as healthy.
bool ResidentDaemon::Core::WorkersHealthy() const {
  const auto interval = SystemdWatchdogInterval();
  if (!interval) return true;
  const std::int64_t now = Clock::now().time_since_epoch().count();
  const std::int64_t limit = std::chrono::duration_cast<Clock::duration>(*interval).count();
  for (const auto& worker : workers_) {
    const std::int64_t since = worker->busySince.load();
    if (since != 0 && now - since > limit) return false;
  }
  return true;
}

// At most 500 ms ahead, sooner if an open's deadline comes first, so AnswerOverdue runs on time.
Clock::time_point ResidentDaemon::Core::NextWake() const {
  auto wake = Clock::now() + std::chrono::milliseconds(500);
  const std::lock_guard lock(mutex_);
  if (!deadlines_.empty() && deadlines_.front().first < wake) wake = deadlines_.front().first;
  return wake;
}

int ResidentDaemon::Core::Run(int signalFd) {
  const auto watchdog = SystemdWatchdogInterval();
  auto nextPing = Clock::now();
  for (;;) {
    // Rebuilt on each pass because connections and holders change. The first four positions are
    // fixed, and the code below reads them by index.
    std::vector<pollfd> fds = {{permission_.Fd(), POLLIN, 0},
                               {notification_.Fd(), POLLIN, 0},
                               {signalFd, POLLIN, 0},
                               {wake_.Get(), POLLIN, 0}};
    if (socket_.Fd() >= 0) fds.push_back({socket_.Fd(), POLLIN, 0});
    for (int waiting : socket_.WaitingFds()) fds.push_back({waiting, POLLIN, 0});
    const auto watched = holds_.Watched();
    const std::size_t firstHolder = fds.size();
    for (const auto& [pidfd, pid] : watched) fds.push_back({pidfd, POLLIN, 0});

    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(NextWake() - Clock::now());
    // Adds one millisecond because the cast rounds down: with 0.4 ms left, poll waits 1 ms rather
    // than waking early.
    const int timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()) + 1);
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
      Say(LOG_ERR, "poll failed");
      return 1;
    }
    // Answers first: nothing else may keep an open waiting.
    if (fds[0].revents & POLLIN) {
      std::error_code error;
      for (FanotifyEvent& event : permission_.Read(error)) OnPermissionEvent(event);
      if (error) Say(LOG_ERR, "reading permission events: " + error.message());
    }
    // Runs on every wake, including poll timeouts.
    AnswerOverdue();
    if (fds[1].revents & POLLIN) {
      std::error_code error;
      for (FanotifyEvent& event : notification_.Read(error)) {
        // Lost events may hide writes, so every cached verdict is dropped.
        if (event.Overflowed) {
          cache_.Clear();
          continue;
        }
        OnCloseWrite(event);
      }
    }
    if (fds[3].revents & POLLIN) RecordFindings();
    bool socketReady = false;
    // Positions from four up to firstHolder hold the listening socket and the waiting connections.
    for (std::size_t i = 4; i < firstHolder; ++i) socketReady = socketReady || fds[i].revents != 0;
    // A silent connection is dropped after a while: looked at on every wake.
    if (socketReady || socket_.HasWaiting()) ServeSocket();
    for (std::size_t i = firstHolder; i < fds.size(); ++i) {
      // A holder's pidfd becomes readable when its process ends, which ends the hold.
      if (fds[i].revents != 0) holds_.Ended(watched[i - firstHolder].second);
    }
    if (fds[2].revents & POLLIN) {
      signalfd_siginfo info{};
      if (::read(signalFd, &info, sizeof(info)) == sizeof(info)) {
        // SIGHUP rereads settings; any other signal delivered here stops the daemon.
        if (info.ssi_signo == SIGHUP) {
          Reload();
        } else {
          NotifySystemd("STOPPING=1");
          Shutdown();
          return 0;
        }
      }
    }
    if (watchdog && Clock::now() >= nextPing) {
      // A stalled worker stops the pings: systemd then ends the daemon, and
      // with it every wait.
      if (WorkersHealthy()) NotifySystemd("WATCHDOG=1");
      // Pings at half the watchdog interval.
      nextPing = Clock::now() + *watchdog / 2;
    }
  }
}

// Pending opens are allowed first, then workers stop and queues empty. Findings still buffered are
// recorded last.
void ResidentDaemon::Core::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Every open still waiting goes through before anything else stops.
  {
    const std::lock_guard lock(mutex_);
    if (permission_.IsOpen()) {
      for (const auto& [id, pending] : pending_) static_cast<void>(permission_.Answer(pending.Fd, true));
    }
    pending_.clear();
    deadlines_.clear();
  }
  StopWorkers();
  {
    const std::lock_guard lock(mutex_);
    opens_.clear();
    rescans_.clear();
  }
  // Runs without the lock, since every worker has been joined.
  if (wake_.IsOpen() && !findings_.empty()) RecordFindings();
}

}  // namespace kv
