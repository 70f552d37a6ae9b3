#pragma once
// kvrelease: signs upgrades.
//
//   kvrelease keygen SECRET PUBLIC
//       a new Ed25519 key pair: SECRET (64 bytes, mode 0600) and PUBLIC (32
//       bytes), the file that a build names in KV_UPDATE_PUBLIC_KEY
//   kvrelease pack --key SECRET [--text FILE] [--serial N] -o OUTDIR FILE...
//       OUTDIR/upgrade.zip with the files and OUTDIR/ztl, the support file
//       signed with SECRET; FILE of --text (UTF-8) is the text the update page
//       shows, at most 1023 bytes in Windows-1252; N is the release serial
//       (1 to 2^64-1; default: the time in seconds since 1970), which must grow
//       from release to release, since a program folder takes only a release
//       newer than the last one it installed
//
// Exit status: 0 done, 1 failure, 2 usage error.

#include <cstdio>
#include <span>
#include <string>

namespace kv {

int RunKvrelease(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace kv
