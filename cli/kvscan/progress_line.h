#pragma once
// The live progress line of kvscan on a terminal: the files seen so far and
// what is being scanned, redrawn in place at most every 100 ms and cleared
// before a report line is printed and at the end. Nothing is drawn when the
// stream is not a terminal.

#include <chrono>
#include <cstdint>
#include <string>

namespace kv {

class ProgressLine {
 public:
  // `label` is the "Files seen:" text of the report's language (UTF-8).
  ProgressLine(int fd, std::string label);

  bool Enabled() const { return enabled_; }
  void Show(std::uint32_t filesSeen, const std::string& current);
  void Clear();

 private:
  int fd_;
  bool enabled_;
  bool shown_ = false;
  std::string label_;
  std::chrono::steady_clock::time_point lastDrawn_{};
};

// One terminal line of at most `columns` characters: control characters (a
// file name may hold escape sequences) become "?", and a text too long loses
// its beginning to "...". Counts UTF-8 characters, not bytes.
std::string FitProgressText(const std::string& text, std::size_t columns);

}  // namespace kv
