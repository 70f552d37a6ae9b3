// Reply codes, byte streams and line readers, fed from scripted pieces of
// bytes instead of a socket.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "update/ftp/ftp_byte_stream.h"
#include "update/ftp/ftp_data_address.h"
#include "update/ftp/ftp_line_reader.h"
#include "update/ftp/ftp_reply.h"

namespace kv {
namespace {

// Hands out its pieces one receive at a time; an empty piece stands for
// "nothing has arrived yet", and after the last piece the peer has closed.
class PieceSource : public FtpByteSource {
 public:
  // The pieces are kept in the order given and consumed from the front.
  explicit PieceSource(std::vector<std::string> pieces) : pieces_(pieces.begin(), pieces.end()) {}

  // Empty pieces are skipped. A read that may not wait uses up one empty piece and reports
  // WouldWait, so {"12", "", "3"} gives "12", then WouldWait, then "3". Once no pieces are left,
  // the result is Closed.
  FtpReceived Receive(std::span<std::uint8_t> into, bool mayWait) override {
    while (!pieces_.empty() && pieces_.front().empty()) {
      if (!mayWait) {
        pieces_.pop_front();
        return {FtpReceiveStatus::WouldWait, 0, 0};
      }
      pieces_.pop_front();  // a waiting read simply waits for the next piece
    }
    if (pieces_.empty()) return {FtpReceiveStatus::Closed, 0, 0};
    std::string& piece = pieces_.front();
    // A piece longer than the buffer is handed out over several receives, and its rest stays at
    // the front.
    const std::size_t count = std::min(piece.size(), into.size());
    std::copy_n(piece.begin(), count, into.begin());
    piece.erase(0, count);
    if (piece.empty()) pieces_.pop_front();
    return {FtpReceiveStatus::Data, count, 0};
  }

 private:
  std::deque<std::string> pieces_;
};

struct CodeCase {
  const char* line;
  int code;
  bool success;
};

TEST(FtpReplyCode, FirstTokenGivesTheCodeAndItsRangeTheSuccess) {
  const CodeCase cases[] = {
      {"220 Service ready", 220, true},
      {"220-Welcome to the server", 220, true},
      {"220-FTP2 server", 2202, false},  // digits after letters join the number
      {"150 Opening data connection", 150, true},
      {"125 Data connection already open", 125, true},
      {"226 Transfer complete", 226, true},
      {"331 Password required", 331, true},
      {"399", 399, true},
      {"100 Too early", 100, false},
      {"149 x", 149, false},
      {"400 x", 400, false},
      {"421 Service closing", 421, false},
      {"550 No such file", 550, false},
      {"22.0 odd", 220, true},
      {"Hello 220", kFtpNoReplyCode, false},
      {" 220 leading blank", kFtpNoReplyCode, false},
      {"", kFtpNoReplyCode, false},
      {"99999999999999999999999 too long", -2, false},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.line);
    const int code = FtpReplyCode(c.line);
    // -2 marks a code too large to check exactly. The test only asks that it lands above 399, so
    // it counts as a failure.
    if (c.code == -2) {
      EXPECT_GT(code, 399);
    } else {
      EXPECT_EQ(code, c.code);
    }
    // The cases put success at codes 150 through 399: 149 and 400 fail, while 150 and 399 pass.
    EXPECT_EQ(FtpReplySuccess(code), c.success);
  }
}

TEST(FtpReplyCode, MultiLineRepliesOpenWithADashAndCloseWithTheSameCodeAndABlank) {
  EXPECT_TRUE(FtpOpensMultiLineReply("220-first\r\n"));
  EXPECT_FALSE(FtpOpensMultiLineReply("220 only\r\n"));
  // Two digits do not make a reply code, so no multi-line reply is opened.
  EXPECT_FALSE(FtpOpensMultiLineReply("22-x\r\n"));
  EXPECT_TRUE(FtpClosesMultiLineReply("220-first", "220 last\r\n"));
  EXPECT_FALSE(FtpClosesMultiLineReply("220-first", "221 last\r\n"));
  EXPECT_FALSE(FtpClosesMultiLineReply("220-first", "220-more\r\n"));
  EXPECT_FALSE(FtpClosesMultiLineReply("220-first", " 220 indented\r\n"));
}

// Reads with waiting allowed until End and returns the complete lines. The bytes left over without
// a CR LF come back through part.
std::vector<std::string> AllLines(const std::vector<std::string>& pieces, bool& endedWithPart, std::string& part) {
  PieceSource source(pieces);
  FtpByteStream stream(source);
  FtpLineReader reader(stream);
  std::vector<std::string> lines;
  for (;;) {
    const FtpLineReader::Result result = reader.ReadLine(true);
    if (result == FtpLineReader::Result::End) {
      part = std::string(reader.Line());
      endedWithPart = !part.empty();
      // AtEnd may be true only together with End, and never after a line.
      EXPECT_TRUE(reader.AtEnd());
      return lines;
    }
    EXPECT_FALSE(reader.AtEnd());
    lines.emplace_back(reader.Line());
  }
}

TEST(FtpLineReader, OnlyCrLfEndsALineAndLongLinesComeInPiecesOf1024) {
  const std::string long1030(1030, 'a');
  // For example, 1030 'a' bytes and CR LF give 1024 bytes and then "aaaaaa\r\n". With 1023 bytes,
  // the CR fills the 1024th place and the LF is left over. 5000 bytes give four cuts of 1024 each
  // and then 904 bytes.
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    std::string part;
  } cases[] = {
      {"two lines", {"one\r\ntwo\r\n"}, {"one\r\n", "two\r\n"}, ""},
      {"lone CR and LF are bytes", {"a\rb\nc\r\n"}, {"a\rb\nc\r\n"}, ""},
      {"CR LF split over receives", {"abc\r", "\ndef\r\n"}, {"abc\r\n", "def\r\n"}, ""},
      {"last line without CR LF", {"x\r\nlast"}, {"x\r\n"}, "last"},
      {"cut at 1024", {long1030 + "\r\n"}, {std::string(1024, 'a'), "aaaaaa\r\n"}, ""},
      {"1022 bytes and CR LF fit", {std::string(1022, 'b') + "\r\n"}, {std::string(1022, 'b') + "\r\n"}, ""},
      {"1023 bytes: the LF is left over", {std::string(1023, 'c') + "\r\n"}, {std::string(1023, 'c') + "\r"}, "\n"},
      {"bytes beyond one receive buffer", {std::string(5000, 'd') + "\r\n"},
       {std::string(1024, 'd'), std::string(1024, 'd'), std::string(1024, 'd'), std::string(1024, 'd'),
        std::string(904, 'd') + "\r\n"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool endedWithPart = false;
    std::string part;
    EXPECT_EQ(AllLines(c.pieces, endedWithPart, part), c.lines);
    EXPECT_EQ(part, c.part);
  }
}

TEST(FtpLineReader, AReadThatMustNotWaitKeepsItsPartOfALine) {
  PieceSource source({"12", "", "3 done\r\n"});
  FtpByteStream stream(source);
  FtpLineReader reader(stream);
  // The first read takes "12", meets the empty piece and returns WouldWait, keeping "12" so that
  // the next read joins it to "3 done".
  EXPECT_EQ(reader.ReadLine(false), FtpLineReader::Result::WouldWait);
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(false), FtpLineReader::Result::Line);
  EXPECT_EQ(reader.Line(), "123 done\r\n");
  // After the last piece the source reports Closed, so the result is End with an empty line.
  EXPECT_EQ(reader.ReadLine(false), FtpLineReader::Result::End);
  EXPECT_EQ(reader.Line(), "");
}

TEST(FtpByteStream, ARefusedReceiveEndsTheStreamWithItsCodeAndALaterOneClearsTheEnd) {
  struct OneCancel : FtpByteSource {
    int calls = 0;
    // The first call is cancelled with kFtpCancelError, and every later call gives the single byte
    // 'z'.
    FtpReceived Receive(std::span<std::uint8_t> into, bool) override {
      if (++calls == 1) return {FtpReceiveStatus::Cancelled, 0, kFtpCancelError};
      into[0] = 'z';
      return {FtpReceiveStatus::Data, 1, 0};
    }
  } source;
  FtpByteStream stream(source);
  std::uint8_t byte = 0;
  EXPECT_EQ(stream.ReadByte(byte, true), FtpByteStream::Next::End);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(stream.Error(), kFtpCancelError);
  // A successful receive after the end clears AtEnd, so the stream can be read again.
  EXPECT_EQ(stream.ReadByte(byte, true), FtpByteStream::Next::Byte);
  EXPECT_EQ(byte, 'z');
  EXPECT_FALSE(stream.AtEnd());
}

TEST(FtpLineText, CopiesAtMostSizeCharactersCutAtTheFirstCr) {
  // The text is cut at the first CR and holds at most size characters, so 300 'q' bytes come out
  // as 255.
  EXPECT_EQ(LineText("abc\r\n", 255), "abc");
  EXPECT_EQ(LineText("a\rb\r\n", 255), "a");
  EXPECT_EQ(LineText(std::string(300, 'q') + "\r\n", 255), std::string(255, 'q'));
  EXPECT_EQ(LineText("\r\n", 255), "");
}

TEST(FtpDataAddress, PortArgumentSplitsThePortIntoTwoBytes) {
  in_addr local{};
  ASSERT_EQ(::inet_pton(AF_INET, "192.168.1.20", &local), 1);
  // The port is split into a high byte and a low byte: 1025 is 4 * 256 + 1, which gives "4,1".
  EXPECT_EQ(FtpPortArgument(local, 1025), "192,168,1,20,4,1");
  EXPECT_EQ(FtpPortArgument(local, 65535), "192,168,1,20,255,255");
}

TEST(FtpDataAddress, PassivePortIsReadFromTheFirstGroupOfSixNumbers) {
  // The port comes from the last two of the first six numbers: (127,0,0,1,4,1) gives 4 * 256 + 1 =
  // 1025. A port of 0, a number above 255, or fewer than six numbers gives nullopt.
  EXPECT_EQ(FtpPassivePort("227 Entering Passive Mode (127,0,0,1,4,1)."), 1025);
  EXPECT_EQ(FtpPassivePort("227 =10,0,0,2,200,9"), 200 * 256 + 9);
  EXPECT_EQ(FtpPassivePort("227 Entering Passive Mode (127,0,0,1,0,0)"), std::nullopt);
  EXPECT_EQ(FtpPassivePort("227 Entering Passive Mode (127,0,0,1,256,1)"), std::nullopt);
  EXPECT_EQ(FtpPassivePort("227 Entering Passive Mode (1,2,3)"), std::nullopt);
  EXPECT_EQ(FtpPassivePort("227"), std::nullopt);
}

}  // namespace
}  // namespace kv
