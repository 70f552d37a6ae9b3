/*
 * Drives one FTP session over a control Connection and at most one data Connection; its network
 * waits share waiter_, so cancel, timeout and OnIdle reach them. Each command passes SendCommand's
 * text check and is answered by ReadReply, which keeps the first line's code in replyCode_. A
 * transfer runs FtpOpenData, then FtpAcceptData in active mode, then a read of the data, then
 * FtpCloseData, which reads the completion reply that transferPending_ marks as owed.
 */
#include "update/ftp/ftp_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/file_calls.h"
#include "platform/files/file_writes.h"
#include "update/ftp/ftp_data_address.h"
#include "update/ftp/ftp_reply.h"
#include "update/ftp/ftp_reply_reader.h"

namespace kv {

namespace {

// The reply line to PASV is read as a line of at most this many characters.
constexpr std::size_t kPassiveLineSize = 255;

// The length 3 keeps the NUL in the set; built from the literal alone, the string would stop at
// it.
bool SafeArgumentText(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

}  // namespace

FtpSession::~FtpSession() {
  data_.reset();
  control_.reset();
}

void FtpSession::Record(int error) {
  if (error != 0) lastSocketError_ = error;
}

void FtpSession::ReplyLine() {
  if (OnReplyLine) OnReplyLine();
}

bool FtpSession::SendCommand(const std::string& verb, const std::optional<std::string>& argument) {
  if (!control_) return false;
  std::string line = verb;
  if (argument) line += " " + *argument;
  // The limit counts the CR LF. "RETR " with a 122-character name makes 127 characters, and 129
  // with CR LF; that is over 128, so the command is refused with EINVAL.
  if (!SafeArgumentText(line) || line.size() + 2 > kCommandLimit) {
    Record(EINVAL);
    return false;
  }
  line += "\r\n";
  int error = 0;
  if (!SendAll(control_->fd.Get(), {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}, waiter_,
               error)) {
    // No reply is waited for: the server never saw the command.
    Record(error);
    return false;
  }
  return true;
}

bool FtpSession::ReadReply() {
  // The code is reset before the check, so with no control connection ReplyCode() reports no reply
  // instead of an older code.
  replyCode_ = kFtpNoReplyCode;
  if (!control_) return false;
  replyCode_ = ReadFtpReply(control_->lines, [this] { ReplyLine(); });
  return FtpReplySuccess(replyCode_);
}

bool FtpSession::FtpConnect(const std::string& host, const std::string& user, const std::string& password) {
  // Drops any earlier session, and clears the cancel and timeout marks so that an old cancel
  // cannot end this connect.
  CloseControl();
  waiter_.ClearCancel();
  waiter_.ClearTimedOut();
  waiter_.SetTimeout(Timeout);
  // The waiter calls whatever OnIdle holds at the time, so a caller may also
  // change it during the session.
  waiter_.SetIdle([this] { return OnIdle ? OnIdle() : false; });
  int error = 0;
  const std::optional<in_addr> address = ResolveIpv4(host, waiter_, error);
  if (!address) {
    Record(error);
    CloseControl();
    return false;
  }
  server_ = *address;
  SocketResult connected = ConnectTcp(server_, Port, waiter_);
  if (!connected.fd.IsOpen()) {
    Record(connected.error);
    CloseControl();
    return false;
  }
  Record(connected.error);
  control_ = std::make_unique<Connection>(std::move(connected.fd), waiter_);
  // Stops at the first failure. The greeting, USER and PASS must each get a success reply; 3xx
  // counts, so the usual 331 to USER lets PASS go out.
  const bool loggedIn = ReadReply() && SendCommand("USER", user) && ReadReply() && SendCommand("PASS", password) &&
                        ReadReply();
  if (!loggedIn) CloseControl();
  return loggedIn;
}

bool FtpSession::FtpCommand(const std::string& line) {
  if (!control_) return false;
  DrainFtpLines(control_->lines, [this] { ReplyLine(); });
  if (!SendCommand(line, std::nullopt)) return false;
  const bool success = ReadReply();
  // A 1xx reply counts as starting a transfer only when there is a data connection or a listening
  // socket; FtpCloseData must then read the transfer's completion reply.
  if ((data_ || listening_.IsOpen()) && FtpReplyPreliminary(replyCode_)) transferPending_ = true;
  return success;
}

bool FtpSession::FtpOpenData() {
  waiter_.ClearCancel();
  if (!control_) return false;
  FtpCloseData();
  return Passive ? OpenPassiveData() : OpenActiveData();
}

bool FtpSession::OpenActiveData() {
  const std::optional<in_addr> local = LocalAddress(control_->fd.Get());
  if (!local) {
    Record(errno);
    return false;
  }
  std::uint16_t port = 0;
  SocketResult listening = ListenTcp(*local, port);
  if (!listening.fd.IsOpen()) {
    Record(listening.error);
    return false;
  }
  listening_ = std::move(listening.fd);
  // A connection without a socket. It makes data_ non-null, so FtpCommand marks a 1xx reply as
  // pending, and FtpAcceptData later puts the accepted socket into it.
  data_ = std::make_unique<Connection>(Descriptor(), waiter_);
  FtpCommand("PORT " + FtpPortArgument(*local, port));
  return true;
}

bool FtpSession::OpenPassiveData() {
  if (!FtpCommand("PASV")) return false;
  std::string reply;
  FtpLastReplyLine(reply, kPassiveLineSize);
  const std::optional<std::uint16_t> port = FtpPassivePort(reply);
  if (!port) return false;
  SocketResult connected = ConnectTcp(server_, *port, waiter_);
  Record(connected.error);
  if (!connected.fd.IsOpen() || connected.cancelled) return false;
  data_ = std::make_unique<Connection>(std::move(connected.fd), waiter_);
  return true;
}

bool FtpSession::FtpAcceptData() {
  if (!data_ || !listening_.IsOpen()) return true;
  SocketResult accepted = AcceptFrom(listening_.Get(), server_, waiter_);
  Record(accepted.error);
  data_->fd = std::move(accepted.fd);
  listening_.Reset();
  return true;
}

bool FtpSession::FtpReadDataLine(std::string& line, std::size_t size) {
  line.clear();
  if (!data_) return false;
  if (data_->lines.ReadLine(true) == FtpLineReader::Result::End) return false;
  line = LineText(data_->lines.Line(), size);
  return true;
}

FtpFileResult FtpSession::FtpReceiveFile(const std::string& path, std::uint64_t sizeLimit) {
  // The counters are cleared before the file is opened, so a NotCreated result reports 0 bytes and
  // a sum of 0.
  byteSum_ = 0;
  byteCount_ = 0;
  Descriptor file(sys::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file.IsOpen()) return FtpFileResult::NotCreated;
  if (!data_) return FtpFileResult::Received;
  bool writeFailed = false;
  for (;;) {
    const std::span<const std::uint8_t> block = data_->stream.ReadBlock();
    if (block.empty()) break;
    // The check uses the room left, so byteCount_ + size cannot overflow, and byteCount_ never
    // passes sizeLimit, so the subtraction cannot wrap. With a limit of 5000, a second 4095-byte
    // block meets 4095 > 905 and stops the transfer.
    if (block.size() > sizeLimit - byteCount_) return FtpFileResult::TooLarge;
    byteCount_ += block.size();
    if (OnProgress) {
      OnProgress(byteCount_ > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(byteCount_));
    }
    if (!writeFailed && WriteAll(file.Get(), block)) writeFailed = true;
    for (const std::uint8_t byte : block) byteSum_ += byte;
  }
  const int streamError = data_->stream.Error();
  Record(streamError);
  // Some file systems report a failed write only when the file is closed.
  if (file.Close()) writeFailed = true;
  if (writeFailed) return FtpFileResult::WriteFailed;
  // An error of 0 means the peer closed the connection, which is the normal end of a transfer.
  return streamError != 0 ? FtpFileResult::Cut : FtpFileResult::Received;
}

FtpFileResult FtpSession::Retrieve(const std::string& name, const std::string& path, std::uint64_t sizeLimit) {
  if (!FtpOpenData()) return FtpFileResult::Refused;
  FtpCommand("TYPE I");
  if (!FtpCommand("RETR " + name)) {
    FtpCloseData();
    return FtpFileResult::Refused;
  }
  FtpAcceptData();
  const FtpFileResult result = FtpReceiveFile(path, sizeLimit);
  FtpCloseData();
  return result;
}

void FtpSession::FtpCloseData() {
  data_.reset();
  listening_.Reset();
  if (transferPending_) {
    transferPending_ = false;
    ReadReply();
  }
}

void FtpSession::CloseControl() {
  data_.reset();
  listening_.Reset();
  control_.reset();
  // No reply is read here; a pending completion reply is dropped along with the control
  // connection.
  transferPending_ = false;
}

void FtpSession::FtpDisconnect() {
  waiter_.SetIdle({});
  CloseControl();
}

bool FtpSession::FtpLastReplyLine(std::string& line, std::size_t size) const {
  line.clear();
  if (!control_ || control_->lines.Line().empty()) return false;
  line = LineText(control_->lines.Line(), size);
  return true;
}

}  // namespace kv
