#pragma once
// Reply codes of the FTP control connection.
//
// The code is read from the first token of a reply line: the first character
// must be a digit; the token is the run of letters, digits, "-" and "." that
// starts there, and the code is the number formed by all digits of that token
// in their order ("220-Welcome" gives 220, "220-FTP2" gives 2202). A line that
// does not begin with a digit has no code. The number stops growing once it is
// far beyond any real code, so a line of digits cannot overflow it.

#include <string_view>

namespace kv {

inline constexpr int kFtpNoReplyCode = -1;

int FtpReplyCode(std::string_view line);

// 150 to 399, and 125 ("data connection already open, transfer starting"),
// which a server sends instead of 150 when the data connection it was told to
// open already stands.
bool FtpReplySuccess(int code);

// A preliminary reply (1xx): the server sends a completion reply after the
// transfer.
bool FtpReplyPreliminary(int code);

// The first line of a multi-line reply begins with three digits and "-"; the
// reply then ends with the line that begins with the same three digits and a
// blank.
bool FtpOpensMultiLineReply(std::string_view line);
bool FtpClosesMultiLineReply(std::string_view firstLine, std::string_view line);

}  // namespace kv
