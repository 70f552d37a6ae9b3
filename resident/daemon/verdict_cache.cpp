/*
 * Keeps verdicts keyed by device and inode behind one mutex; Find answers only when the stored
 * change time, modify time and size all match the caller's fresh stat.
 */
#include "resident/daemon/verdict_cache.h"

namespace kv {

FileIdentity FileIdentity::Of(const struct stat& status) {
  FileIdentity file;
  file.Device = status.st_dev;
  file.Inode = status.st_ino;
  file.ChangeSeconds = status.st_ctim.tv_sec;
  file.ChangeNanoseconds = status.st_ctim.tv_nsec;
  file.ModifySeconds = status.st_mtim.tv_sec;
  file.ModifyNanoseconds = status.st_mtim.tv_nsec;
  file.Size = static_cast<std::uint64_t>(status.st_size);
  return file;
}

namespace {

// Device and inode already matched through the key, so only the times and the size are compared.
bool Unchanged(const FileIdentity& a, const FileIdentity& b) {
  return a.ChangeSeconds == b.ChangeSeconds && a.ChangeNanoseconds == b.ChangeNanoseconds &&
         a.ModifySeconds == b.ModifySeconds && a.ModifyNanoseconds == b.ModifyNanoseconds && a.Size == b.Size;
}

}  // namespace

std::optional<Verdict> VerdictCache::Find(const FileIdentity& file) const {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find({file.Device, file.Inode});
  // A stale entry is not removed here; the next Keep for that inode overwrites it.
  if (found == entries_.end() || !Unchanged(found->second.File, file)) return std::nullopt;
  return found->second.Said;
}

void VerdictCache::Keep(const FileIdentity& file, Verdict verdict) {
  const std::lock_guard lock(mutex_);
  // Once 1<<20 files are held, every entry goes before the new one is added, so the map never
  // grows past that bound.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  entries_[{file.Device, file.Inode}] = {file, std::move(verdict)};
}

void VerdictCache::Forget(std::uint64_t device, std::uint64_t inode) {
  const std::lock_guard lock(mutex_);
  entries_.erase({device, inode});
}

void VerdictCache::Clear() {
  const std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace kv
