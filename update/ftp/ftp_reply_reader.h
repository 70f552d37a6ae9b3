#pragma once
// Reading replies from the control connection's line reader.
//
// A reply is read from its first line, waiting for it, up to its last line: a
// multi-line reply ("220-" ... "220 ") is read on to its closing line, but at
// most kFtpReplyLineLimit lines, so an endless reply cannot hold the client.
// Lines that arrive outside any reply (the late reply to a command whose wait
// was cancelled, a notice of the server) are drained before the next command,
// without waiting, so they are not taken for its reply. Every line read, a
// last line cut off by the end of the connection included, goes to `onLine`
// once; the line is in `lines.Line()` during the call.

#include <functional>

#include "update/ftp/ftp_line_reader.h"

namespace kv {

inline constexpr int kFtpReplyLineLimit = 1000;

// Returns the reply code of the first line (kFtpNoReplyCode when it has none
// or when no line came).
int ReadFtpReply(FtpLineReader& lines, const std::function<void()>& onLine);

// Reads and hands on the complete lines that have already arrived, at most
// kFtpReplyLineLimit of them; a line still coming is kept for the next read.
void DrainFtpLines(FtpLineReader& lines, const std::function<void()>& onLine);

}  // namespace kv
