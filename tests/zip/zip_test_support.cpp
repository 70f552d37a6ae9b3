/*
 * Test helpers: byte generators with fixed output, a hook that records every window the reader
 * hands it, a walk that opens an archive and extracts each member in turn, and a runner for
 * external programs. ExtractAll sets the entry's member limit and sizes before ZipOpen. It then
 * alternates ZipExtract and ZipNext while the status is Ok, and it reads the final status and the
 * count check before ZipClose. RunTool starts a program with posix_spawnp and waits for it, and
 * ZipToolAvailable uses it to probe for `zip`.
 */
#include "tests/zip/zip_test_support.h"


#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// The child is given this process's own environment.
extern char** environ;

namespace kv::test {

Bytes Text(std::size_t size) {
  static constexpr std::string_view kLine = "The quick brown fox jumps over the lazy dog 0123456789.\n";
  Bytes out(size);
  // kLine is 56 bytes, so every 56th byte, where 'T' would stand, becomes a digit that advances
  // every 997 bytes: i = 1008 gives '1' because 1008 / 997 = 1.
  for (std::size_t i = 0; i < size; ++i) {
    // A slowly changing digit keeps the text from being one repeated line.
    out[i] = static_cast<std::uint8_t>(i % kLine.size() == 0 ? '0' + (i / 997) % 10 : kLine[i % kLine.size()]);
  }
  return out;
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  // Seed 0 starts at state 1 rather than 0; a zero state would stay zero under the xorshift steps.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : out) {
    // A 32-bit xorshift with shifts 13, 17 and 5; each output byte takes the top eight bits of the
    // state.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return out;
}

bool CollectingHook::FlushWindow(const ZipWindow& window) {
  SeenWindow seen;
  seen.Data.assign(window.Data, window.Data + window.Count);
  seen.Offset = window.Offset;
  seen.First = window.First;
  seen.Last = window.Last;
  seen.UncompressedSize = window.UncompressedSize;
  Windows.push_back(std::move(seen));
  // Returning false stops the member once StopAfter windows are kept. With StopAfter = 2, the
  // first call returns true (1 < 2) and the second returns false.
  return !StopAfter || Windows.size() < *StopAfter;
}

Bytes CollectingHook::Joined() const {
  Bytes out;
  // Concatenates the windows in arrival order, giving the member's bytes as the hook received
  // them.
  for (const SeenWindow& w : Windows) out.insert(out.end(), w.Data.begin(), w.Data.end());
  return out;
}

std::vector<ZipSizes> ZipSizesToTry() {
  std::vector<ZipSizes> all;
  // Four block sizes times four window sizes give 16 pairs.
  for (const std::size_t block : {1, 7, 4000, 32768}) {
    for (const std::size_t window : {1, 7, 4000, 32768}) all.push_back({block, window});
  }
  return all;
}

std::string ZipSizesName(const ZipSizes& sizes) {
  return "Block" + std::to_string(sizes.InputBlock) + "Window" + std::to_string(sizes.Window);
}

void PrintTo(const ZipSizes& sizes, std::ostream* out) { *out << ZipSizesName(sizes); }

ExtractedArchive ExtractAll(const std::filesystem::path& path, std::uint64_t memberLimit, const ZipSizes& sizes) {
  ExtractedArchive result;
  ZipEntry entry;
  // The member limit and sizes are set before ZipOpen, so the open already runs with them.
  entry.MemberLimit = memberLimit;
  sizes.ApplyTo(entry);
  ZipOpen(path, entry);
  result.OpenStatus = entry.Status;
  while (entry.Status == ZipStatus::Ok) {
    CollectingHook hook;
    ExtractedMember member;
    member.Name = entry.Name;
    member.Method = entry.Local.Method;
    member.Result = ZipExtract(entry, hook);
    member.Data = hook.Joined();
    result.Members.push_back(std::move(member));
    ZipNext(entry);
  }
  result.FinalStatus = entry.Status;
  // Read before ZipClose, which clears the entry.
  result.CountAgrees = ZipCountAgrees(entry);
  ZipClose(entry);
  return result;
}

ExtractedArchive ExtractAll(const ScratchFolder& folder, const Bytes& archive, std::uint64_t memberLimit,
                            const ZipSizes& sizes) {
  const auto path = folder / "archive.zip";
  WriteFile(path, archive);
  return ExtractAll(path, memberLimit, sizes);
}

int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& folder,
            const std::optional<std::filesystem::path>& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Stdin comes from `input` or /dev/null, so a tool never waits on the terminal; stdout is
  // discarded and stderr is inherited.
  posix_spawn_file_actions_addopen(&actions, 0, input ? input->c_str() : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The const_cast is needed because posix_spawnp takes non-const char*; the strings in argv
  // outlive the call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal counts as -1, like one that could not be started.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool ZipToolAvailable() {
  ScratchFolder folder("kvzip");
  // The check passes only when `zip -v` runs and exits 0.
  return RunTool({"zip", "-v"}, folder.Path()) == 0;
}

}  // namespace kv::test
