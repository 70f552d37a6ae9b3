/*
 * Reads one reply, or drains stray lines, through the control line reader. onLine is called for
 * each non-empty line while that line sits in lines.Line().
 */
#include "update/ftp/ftp_reply_reader.h"

#include <string>

#include "update/ftp/ftp_reply.h"

namespace kv {

int ReadFtpReply(FtpLineReader& lines, const std::function<void()>& onLine) {
  const FtpLineReader::Result first = lines.ReadLine(true);
  // This is empty only when the stream ended before any byte of a line came.
  if (lines.Line().empty()) return kFtpNoReplyCode;
  const int code = FtpReplyCode(lines.Line());
  onLine();
  if (first == FtpLineReader::Result::Line && FtpOpensMultiLineReply(lines.Line())) {
    const std::string opening(lines.Line().substr(0, 3));
    // The first line counts as one, so a reply holds at most kFtpReplyLineLimit lines in all.
    for (int count = 1; count < kFtpReplyLineLimit; ++count) {
      const FtpLineReader::Result next = lines.ReadLine(true);
      if (!lines.Line().empty()) onLine();
      if (next == FtpLineReader::Result::End || FtpClosesMultiLineReply(opening, lines.Line())) break;
    }
  }
  return code;
}

void DrainFtpLines(FtpLineReader& lines, const std::function<void()>& onLine) {
  for (int count = 0; count < kFtpReplyLineLimit; ++count) {
    // The read does not wait, so a part line stops the drain at WouldWait and stays in the reader
    // for the reply that follows.
    const FtpLineReader::Result result = lines.ReadLine(false);
    if (result == FtpLineReader::Result::WouldWait) return;
    if (!lines.Line().empty()) onLine();
    if (result == FtpLineReader::Result::End) return;
  }
}

}  // namespace kv
