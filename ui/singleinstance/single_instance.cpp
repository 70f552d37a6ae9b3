#include "ui/singleinstance/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace kv {
namespace {

// The first bytes of a hand-over: anything else on the socket is not ours.
constexpr quint32 kHandOverMark = 0x4B564331;  // "KVC1"
// The most a hand-over may hold: far above any command line (ARG_MAX is 2 MiB
// on Linux, and a window has no use for more).
constexpr qint64 kMostBytes = qint64{4} << 20;
// How long a start waits for the socket, the lock and the hand-over: a
// window that is there answers at once; one that does not within this time
// is not answering at all.
constexpr int kWaitMilliseconds = 5000;

}  // namespace

QString SingleInstance::DefaultSocketPath() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/karvelon-window");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
}

SingleInstance::Role SingleInstance::Claim(const QStringList& arguments) {
  QLockFile lock(socketPath_ + QStringLiteral(".lock"));
  // Without the lock (a start that hangs while holding it) the test below
  // still runs: at worst two windows, as before there was a lock.
  const bool locked = lock.tryLock(kWaitMilliseconds);
  if (HandOver(arguments)) return Role::HandedOver;
  // Nobody answers on a socket that is there: a window that was killed left it.
  QLocalServer::removeServer(socketPath_);
  const Role role = server_.listen(socketPath_) ? Role::First : Role::Alone;
  if (locked) lock.unlock();
  return role;
}

bool SingleInstance::HandOver(const QStringList& arguments) const {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kWaitMilliseconds)) return false;
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out << kHandOverMark << arguments;
  socket.write(message);
  // The window is there: it gets the command line even when it is slow to
  // read it, since the bytes wait in the socket.
  socket.waitForBytesWritten(kWaitMilliseconds);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMilliseconds);
  return true;
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // The other start writes its message and goes: what it wrote is read
    // as it comes, and once more when it has gone, before the socket is freed.
    auto take = [this, socket] {
      if (socket->bytesAvailable() > kMostBytes) {
        socket->abort();
        return;
      }
      QDataStream in(socket);
      in.startTransaction();
      quint32 mark = 0;
      QStringList arguments;
      in >> mark >> arguments;
      if (!in.commitTransaction()) return;  // not all there yet
      socket->disconnectFromServer();
      if (mark == kHandOverMark) emit AnotherStart(arguments);
    };
    connect(socket, &QLocalSocket::readyRead, this, take);
    connect(socket, &QLocalSocket::disconnected, this, take);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

}  // namespace kv
