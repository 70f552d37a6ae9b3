#pragma once
// What the imported set says about one file or one decoded archive member:
// a finding's name, or that the file is on the allow-list. Each file is read
// at most once from start to end, and only when the set holds a whole-file or
// section hash for its size; otherwise only the body windows are read.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>

#include "imported/set/imported_set.h"

namespace kv {

struct ImportedVerdict {
  std::string name;      // the imported signature's name; empty: none matched
  bool allowed = false;  // the file's hash is on the allow-list: nothing is reported about it
  std::error_code readError;  // the file could not be read to its end; what was read counted
  bool stopped = false;       // the caller stopped the read: nothing was judged
};

// Asked between the pieces of a long read (a file of gigabytes whose size
// the set lists takes seconds to hash): false stops the check. A window
// lets its events run here, so that its Stop button is heard.
using KeepChecking = std::function<bool()>;

// Reusable buffers, one per scanning thread; one check at a time uses them
// (a file check, or one stream check, until it ends).
class ImportedScratch {
 public:
  ImportedScratch();
  ~ImportedScratch();
  ImportedScratch(const ImportedScratch&) = delete;
  ImportedScratch& operator=(const ImportedScratch&) = delete;
  struct Buffers;
  Buffers& Get() { return *buffers_; }

 private:
  std::unique_ptr<Buffers> buffers_;
};

// Checks the regular file open at `fd` (read with pread; its offset is left
// alone) of `size` bytes.
ImportedVerdict CheckImportedFile(const ImportedSet& set, int fd, std::uint64_t size, ImportedScratch& scratch,
                                  const KeepChecking& keepChecking = {});

// The same for bytes that come in pieces, in order (a member decoded from an
// archive). `expectedSize` is what the archive says; the hashes are looked up
// under the size actually fed.
class ImportedStreamCheck {
 public:
  ImportedStreamCheck(const ImportedSet& set, std::uint64_t expectedSize, ImportedScratch& scratch);
  ~ImportedStreamCheck();
  ImportedStreamCheck(const ImportedStreamCheck&) = delete;
  ImportedStreamCheck& operator=(const ImportedStreamCheck&) = delete;
  void Feed(std::span<const std::uint8_t> bytes);
  ImportedVerdict End();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kv
