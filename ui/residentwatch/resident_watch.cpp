/*
 * Keeps a subscription to the resident scanner's socket and turns its finding lines into Found
 * signals. Start tries once and, if that fails, starts the retry timer, which calls TryConnect
 * again. TryConnect connects, checks that the peer is root, subscribes and stops the timer. On a
 * disconnect the state is read again from SystemResidentState and the timer runs once more.
 * SetState emits only on a change, so repeated failed tries stay quiet.
 */
#include "ui/residentwatch/resident_watch.h"

#include "platform/driverlink/resident_findings.h"

namespace kv {

namespace {

constexpr char kSubscribe[4] = {3, 0, 0, 0};

}  // namespace

ResidentWatch::ResidentWatch(QString socketPath, std::vector<std::string> unitPlaces, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), unitPlaces_(std::move(unitPlaces)), socket_(this),
      retry_(this) {
  retry_.setInterval(kRetryMilliseconds);
  connect(&retry_, &QTimer::timeout, this, &ResidentWatch::TryConnect);
  connect(&socket_, &QLocalSocket::readyRead, this, &ResidentWatch::ReadLines);
  connect(&socket_, &QLocalSocket::disconnected, this, [this] {
    // The unfinished line of the lost connection is dropped, so it cannot become the start of the
    // next connection's first line.
    pending_.clear();
    SetState(SystemResidentState(socketPath_.toStdString(), unitPlaces_));
    retry_.start();
  });
}

// Cutting socket_'s connections to this object first keeps the disconnected handler, which sets
// the state and starts retry_, from running while the members are torn down.
ResidentWatch::~ResidentWatch() { disconnect(&socket_, nullptr, this, nullptr); }

void ResidentWatch::Start() {
  TryConnect();
  if (socket_.state() != QLocalSocket::ConnectedState) retry_.start();
}

void ResidentWatch::TryConnect() {
  // A retry tick that comes while a connection is being made or is open does nothing.
  if (socket_.state() != QLocalSocket::UnconnectedState) return;
  socket_.connectToServer(socketPath_);
  // A local connection is made at once or not at all.
  if (!socket_.waitForConnected(0) && socket_.state() != QLocalSocket::ConnectedState) {
    socket_.abort();
    SetState(SystemResidentState(socketPath_.toStdString(), unitPlaces_));
    return;
  }
  if (!PeerIsRoot(static_cast<int>(socket_.socketDescriptor()))) {
    socket_.abort();
    SetState(SystemResidentState(socketPath_.toStdString(), unitPlaces_));
    return;
  }
  socket_.write(kSubscribe, sizeof(kSubscribe));
  retry_.stop();
  SetState(ResidentState::Running);
}

void ResidentWatch::ReadLines() {
  pending_ += socket_.readAll();
  // Each complete line is parsed without its newline and then removed together with it; a line
  // that does not parse is dropped without a signal.
  for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
    const std::optional<ReportedFinding> finding =
        ParseFindingLine(std::string_view(pending_.constData(), static_cast<std::size_t>(end)));
    pending_.remove(0, end + 1);
    if (finding) emit Found(QString::fromStdString(finding->Path), QString::fromStdString(finding->Signature));
  }
  // What is left is an unfinished line, and it is kept only until it passes kMaxLineLength.
  if (pending_.size() > kMaxLineLength) socket_.abort();
}

void ResidentWatch::SetState(ResidentState state) {
  if (state == state_) return;
  state_ = state;
  emit StateChanged(state);
}

}  // namespace kv
