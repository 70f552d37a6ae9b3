// A ClamAV container from arbitrary bytes: the first byte picks .cvd (tar.gz)
// or .cld (tar), the rest is the file, header and archive. Besides the
// sanitizers' findings it stops when the reader fails in any other way than
// ImportError, or gives a member's data outside Begin and End.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "tools/kvsig/clamav/container_reader.h"
#include "tools/kvsig/clamav/import_error.h"

namespace {

using kv::fuzz::Require;

class CheckingSink : public kv::clamav::MemberSink {
 public:
  void Begin(std::string_view) override {
    Require(!open_);
    open_ = true;
  }
  void Data(std::span<const std::uint8_t> bytes) override {
    Require(open_);
    bytes_ += bytes.size();
  }
  void End() override {
    Require(open_);
    open_ = false;
  }

 private:
  bool open_ = false;
  std::uint64_t bytes_ = 0;
};

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("clamav_container_fuzzer");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool compressed = data[0] & 1;
  const std::string path = Folder().Write(compressed ? "f.cvd" : "f.cld", kv::fuzz::AsText({data + 1, size - 1}));
  CheckingSink sink;
  kv::clamav::ContainerChecks checks;
  checks.mustBeListed = [](std::string_view name) { return name.ends_with(".hdb"); };
  try {
    kv::clamav::ReadContainer(path, compressed, sink, checks);
  } catch (const kv::clamav::ImportError&) {
  }
  return 0;
}
