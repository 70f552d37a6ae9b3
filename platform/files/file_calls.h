#pragma once
// The system calls of the file layer, named as the system names them. Every
// open, read, write, sync, rename, link, removal, truncation and mode change
// of a file the programs keep (settings, logs, copies, cleaned documents,
// extracted members, upgraded and installed files) goes through here, so that
// there is one place where
// - a call a signal interrupted is made again instead of reported, and
// - a test's fault plan (fault_plan.h) can make any one of them fail.
// They answer like the system calls: -1 with errno on failure.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace kv::sys {

int Open(const std::string& path, int flags, mode_t mode = 0);
int OpenAt(int folderFd, const std::string& name, int flags, mode_t mode = 0);
// mkostemp with O_CLOEXEC: `pattern` ends in "XXXXXX", which become the name.
int MakeTemporary(std::string& pattern);
ssize_t PRead(int fd, void* into, std::size_t count, off_t offset);
ssize_t Write(int fd, const void* data, std::size_t count);
ssize_t PWrite(int fd, const void* data, std::size_t count, off_t offset);
int FSync(int fd);
int Rename(const std::string& from, const std::string& to);
int Link(const std::string& from, const std::string& to);
int Unlink(const std::string& path);
// The same, with each name relative to an open folder, so that a file is
// reached through the folder a walk opened and never by its whole path looked
// up again (and a path longer than PATH_MAX is no obstacle). Symbolic links
// are never followed: RenameNoReplaceAt and LinkAt act on a link itself.
// RenameNoReplaceAt fails with EEXIST instead of replacing `to`, and with
// EINVAL where the file system cannot do that.
int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);
int LinkAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);
int UnlinkAt(int folder, const std::string& name);
int FTruncate(int fd, off_t length);
int FChmod(int fd, mode_t mode);
int FChown(int fd, uid_t owner, gid_t group);
// Closes `fd` in every case; -1 with errno when the system reports a failure
// (on some file systems the last writes fail only here). An interrupted close
// has closed the descriptor all the same and is no failure.
int Close(int fd);

}  // namespace kv::sys
