#pragma once
// Cuts a stream of bytes, handed over in chunks of any size, into lines (LF
// or CR LF), without ever holding more than one line of at most `cap` bytes:
// a longer line is dropped as it streams past and counted, so a file with
// no line break costs neither memory nor time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kv::clamav {

class LineSplitter {
 public:
  using LineHandler = std::function<void(std::string_view line)>;

  LineSplitter(std::size_t cap, LineHandler onLine, std::function<void()> onOverlong);

  void Feed(std::span<const std::uint8_t> bytes);
  // The last line when the stream ends without a line break.
  void Finish();

 private:
  void Deliver(std::string_view line);

  std::size_t cap_;
  LineHandler onLine_;
  std::function<void()> onOverlong_;
  std::string pending_;  // the start of a line cut by the chunk's end
  bool dropping_ = false;
};

}  // namespace kv::clamav
