#include "ui/residentwatch/resident_status_query.h"

#include "platform/driverlink/resident_state.h"

namespace kv {

namespace {

constexpr char kStatus[4] = {4, 0, 0, 0};

}  // namespace

ResidentStatusQuery::ResidentStatusQuery(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), socket_(this), timeout_(this) {
  timeout_.setSingleShot(true);
  timeout_.setInterval(kAnswerMilliseconds);
  connect(&timeout_, &QTimer::timeout, this, [this] { Finish(false); });
  connect(&socket_, &QLocalSocket::readyRead, this, [this] {
    status_ += socket_.readAll();
    if (status_.size() > kMaxStatusLength) Finish(false);
  });
  // The whole status is there once the scanner closes its end.
  connect(&socket_, &QLocalSocket::disconnected, this, [this] {
    status_ += socket_.readAll();
    Finish(!status_.isEmpty() && status_.size() <= kMaxStatusLength);
  });
}

ResidentStatusQuery::~ResidentStatusQuery() { disconnect(&socket_, nullptr, this, nullptr); }

void ResidentStatusQuery::Ask() {
  if (asking_) return;
  asking_ = true;
  status_.clear();
  timeout_.start();
  // Even "not running" is answered from the event loop, so that the caller
  // sees every answer come the same way.
  if (socketPath_.isEmpty()) {
    QTimer::singleShot(0, this, [this] { Finish(false); });
    return;
  }
  socket_.connectToServer(socketPath_);
  // A local connection is made at once or not at all; a socket someone else
  // planted is no resident scanner.
  if ((!socket_.waitForConnected(0) && socket_.state() != QLocalSocket::ConnectedState) ||
      !PeerIsRoot(static_cast<int>(socket_.socketDescriptor()))) {
    QTimer::singleShot(0, this, [this] { Finish(false); });
    return;
  }
  socket_.write(kStatus, sizeof(kStatus));
}

void ResidentStatusQuery::Finish(bool answered) {
  if (!asking_) return;  // already answered
  asking_ = false;
  timeout_.stop();
  socket_.abort();
  std::vector<ReportedFinding> findings;
  if (answered) {
    findings = FindingsInStatus(std::string_view(status_.constData(), static_cast<std::size_t>(status_.size())));
  }
  status_.clear();
  emit Answered(answered, findings);
}

}  // namespace kv
