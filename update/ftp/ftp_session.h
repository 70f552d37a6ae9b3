#pragma once
// FtpSession: the small FTP client (RFC 959) with which the upgrade logs in to
// the update server, lists a folder and fetches files.
//
// One object holds one session; its owner keeps it for the program's life.
// All calls block the caller, and while they wait on the network the session
// calls OnIdle, so a window keeps handling its events and its Close button can
// call FtpCancel. A wait ends when data arrives, the server closes, a call
// fails, the user cancels, or Timeout passes without progress (TimedOut()
// then tells so).
//
// Order of use:
//   FtpConnect(host, user, password)
//   FtpCommand("CWD /") ...
//   for each file: Retrieve(name, path, limit), which does all of this:
//   for each transfer:
//     FtpOpenData()                  // listen and send PORT (or PASV and connect)
//     FtpCommand("RETR name")        // or "LIST"
//     FtpAcceptData()                // the server's data connection
//     FtpReadDataLine(...) ... or FtpReceiveFile(path)
//     FtpCloseData()                 // and read the transfer's completion reply
//   FtpCommand("QUIT"); FtpDisconnect()
//
// Everything the server sends is untrusted: lines are at most 1024 bytes
// (longer ones come in pieces), a reply is read up to its last line but at most
// kFtpReplyLineLimit lines (ftp_reply_reader.h), and a file transfer can be given a size limit.
// Command lines are checked before they are sent: one that holds CR, LF or NUL,
// or that would be longer than 128 characters with its CR LF, is not sent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <netinet/in.h>

#include "update/ftp/ftp_byte_stream.h"
#include "update/ftp/ftp_line_reader.h"
#include "update/ftp/ftp_socket.h"
#include "update/ftp/ftp_waiter.h"

namespace kv {

enum class FtpFileResult {
  Received,     // the data connection ended and every byte went to the file
  NotCreated,   // the file could not be created; nothing was read
  TooLarge,     // more bytes came than the limit; the transfer was stopped
  WriteFailed,  // a write to the file failed; the transfer went on to its end
  Cut,          // the data connection failed, timed out or was cancelled before its end
  Refused,      // Retrieve only: no data connection, or the server refused RETR; no file written
};

class FtpSession {
 public:
  static constexpr std::size_t kCommandLimit = 128;  // characters, CR LF included
  static constexpr std::uint64_t kNoSizeLimit = std::numeric_limits<std::uint64_t>::max();

  FtpSession() = default;
  ~FtpSession();
  FtpSession(const FtpSession&) = delete;
  FtpSession& operator=(const FtpSession&) = delete;

  // Callbacks; an empty one is skipped.
  // Called repeatedly while the session waits (FtpConnect takes it into use,
  // so it is set before that call). It may call FtpCancel, and nothing else of
  // the session. Returns true when it handled something.
  std::function<bool()> OnIdle;
  // Called once for each line read on the control connection; it fetches the
  // line with FtpLastReplyLine.
  std::function<void()> OnReplyLine;
  // Called after every block that FtpReceiveFile received, with the total so far.
  std::function<void(std::int32_t total)> OnProgress;

  // How the next connection is made.
  std::uint16_t Port = 21;
  // How long any one wait may go without progress (FtpConnect takes it into use).
  std::chrono::milliseconds Timeout = FtpWaiter::kDefaultTimeout;
  // Data connections by PASV (the client connects to the server) instead of
  // PORT (the server connects to the client), for clients behind NAT.
  bool Passive = false;

  // Opens the control connection and logs in; true when logged in.
  bool FtpConnect(const std::string& host, const std::string& user, const std::string& password);
  // Sends one command line (without CR LF) and reads its reply; true when the
  // reply is a success (FtpReplySuccess).
  bool FtpCommand(const std::string& line);
  // Clears the cancel mark and sets up a data connection: listens on a fresh
  // port and sends PORT, whose reply is not judged; with Passive, sends PASV and
  // connects to the port the server names. True when that worked.
  bool FtpOpenData();
  // Accepts the server's data connection (nothing to do with Passive). Always
  // true: a failed accept shows as a data stream that ends at once.
  bool FtpAcceptData();
  // One line of the data connection, at most `size` characters, cut at its
  // first CR. False at the end of the data (a last line without CR LF is
  // dropped).
  bool FtpReadDataLine(std::string& line, std::size_t size);
  // Copies the data connection into the file at `path` (created or emptied),
  // block by block. More than `sizeLimit` bytes stop the transfer.
  FtpFileResult FtpReceiveFile(const std::string& path, std::uint64_t sizeLimit = kNoSizeLimit);
  // One whole binary download of the server's file `name` into `path`:
  // FtpOpenData, TYPE I, RETR name, FtpAcceptData, FtpReceiveFile(path, sizeLimit),
  // FtpCloseData. Refused when the data connection could not be set up or RETR
  // was refused; `path` is then not touched.
  FtpFileResult Retrieve(const std::string& name, const std::string& path, std::uint64_t sizeLimit = kNoSizeLimit);
  // Closes the data connection and frees its buffers. When the transfer command
  // was answered with a preliminary reply (1xx), the completion reply that the
  // server sends after the transfer is read here, so every later command is
  // matched with its own reply.
  void FtpCloseData();
  // Closes the control connection and ends the session.
  void FtpDisconnect();
  // Interrupts the current wait, or the next one when none is in progress.
  void FtpCancel() { waiter_.Cancel(); }
  // The current control line, at most `size` characters, cut at its first CR.
  // False when the line is empty.
  bool FtpLastReplyLine(std::string& line, std::size_t size) const;

  // The 32-bit wrapping sum of every byte of the last file received.
  std::uint32_t ReceivedByteSum() const { return byteSum_; }
  // The number of bytes of the last file received.
  std::uint64_t ReceivedByteCount() const { return byteCount_; }
  // The code of the first line of the last reply (kFtpNoReplyCode for none).
  int ReplyCode() const { return replyCode_; }
  // The system's code of the last failed socket call; kept, never shown.
  int LastSocketError() const { return lastSocketError_; }
  bool Connected() const { return control_ != nullptr; }
  // A wait of this session (since FtpConnect) ended because Timeout passed.
  bool TimedOut() const { return waiter_.TimedOut(); }

 private:
  // One connection with its buffers; created per connection, freed with it.
  struct Connection {
    explicit Connection(Descriptor socket, FtpWaiter& waiter)
        : fd(std::move(socket)), source(fd, waiter), stream(source), lines(stream) {}
    Descriptor fd;
    FtpSocketSource source;
    FtpByteStream stream;
    FtpLineReader lines;
  };

  bool SendCommand(const std::string& verb, const std::optional<std::string>& argument);
  bool ReadReply();
  void ReplyLine();
  bool OpenActiveData();
  bool OpenPassiveData();
  void CloseControl();
  void Record(int error);

  FtpWaiter waiter_;
  std::unique_ptr<Connection> control_;
  std::unique_ptr<Connection> data_;
  Descriptor listening_;
  in_addr server_{};
  int replyCode_ = -1;
  bool transferPending_ = false;  // a preliminary reply awaits its completion reply
  std::uint32_t byteSum_ = 0;
  std::uint64_t byteCount_ = 0;
  int lastSocketError_ = 0;
};

}  // namespace kv
