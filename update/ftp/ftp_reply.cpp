/*
 * Sorts control-connection reply lines. FtpReplyCode turns the first token into a number, the
 * success and preliminary tests check that number against ranges, and the multi-line tests compare
 * a line's first three digits with the opening line's.
 */
#include "update/ftp/ftp_reply.h"

namespace kv {

namespace {

// Once code reaches this, further digits are skipped, so the largest result is 9999999, well
// inside int.
constexpr int kCodeCeiling = 1000000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsTokenChar(char c) { return IsDigit(c) || IsLetter(c) || c == '-' || c == '.'; }

bool HasThreeDigits(std::string_view line) {
  return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]);
}

}  // namespace

int FtpReplyCode(std::string_view line) {
  if (line.empty() || !IsDigit(line[0])) return kFtpNoReplyCode;
  int code = 0;
  for (const char c : line) {
    if (!IsTokenChar(c)) break;
    // Letters, '-' and '.' keep the token going without adding to the number; a blank or any other
    // character ends it.
    if (IsDigit(c) && code < kCodeCeiling) code = code * 10 + (c - '0');
  }
  return code;
}

bool FtpReplySuccess(int code) { return code == 125 || (code >= 150 && code <= 399); }

bool FtpReplyPreliminary(int code) { return code >= 100 && code <= 199; }

bool FtpOpensMultiLineReply(std::string_view line) { return HasThreeDigits(line) && line[3] == '-'; }

bool FtpClosesMultiLineReply(std::string_view firstLine, std::string_view line) {
  return HasThreeDigits(line) && line[3] == ' ' && line.substr(0, 3) == firstLine.substr(0, 3);
}

}  // namespace kv
