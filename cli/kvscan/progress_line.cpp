#include "cli/kvscan/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <vector>

#include "platform/files/file_writes.h"

namespace kv {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
const std::string kClearLine = "\r\x1b[K";

std::size_t TerminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

// A progress line is not worth an error: one that cannot be drawn is left out.
void Draw(int fd, const std::string& text) { static_cast<void>(WriteAll(fd, text)); }

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char byte : text) count += IsContinuationByte(static_cast<unsigned char>(byte)) ? 0 : 1;
  return count;
}

}  // namespace

std::string FitProgressText(const std::string& text, std::size_t columns) {
  // Characters as UTF-8 sequences, control characters replaced.
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      characters.emplace_back("?");
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && IsContinuationByte(static_cast<unsigned char>(text[end]))) ++end;
    // C1 control characters (U+0080 to U+009F) also steer terminals.
    const bool c1 = byte == 0xC2 && end == i + 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    characters.push_back(c1 ? std::string("?") : text.substr(i, end - i));
    i = end;
  }
  std::string out;
  std::size_t first = 0;
  if (characters.size() > columns) {
    const std::size_t ellipsis = columns < 3 ? columns : 3;
    out.assign(ellipsis, '.');
    first = characters.size() - (columns - ellipsis);
  }
  for (std::size_t i = first; i < characters.size(); ++i) out += characters[i];
  return out;
}

ProgressLine::ProgressLine(int fd, std::string label)
    : fd_(fd), enabled_(::isatty(fd) == 1), label_(std::move(label)) {}

void ProgressLine::Show(std::uint32_t filesSeen, const std::string& current) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - lastDrawn_ < kRedrawInterval) return;
  lastDrawn_ = now;
  // One column is left free so the cursor never wraps to a new line; the
  // count stays whole and the current name gives up its beginning.
  const std::size_t columns = TerminalColumns(fd_) - 1;
  const std::string count = FitProgressText(label_ + " " + std::to_string(filesSeen) + "  ", columns);
  const std::size_t countColumns = CharacterCount(count);
  const std::string name = countColumns < columns ? FitProgressText(current, columns - countColumns) : "";
  Draw(fd_, kClearLine + count + name);
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!enabled_ || !shown_) return;
  Draw(fd_, kClearLine);
  shown_ = false;
}

}  // namespace kv
