#pragma once
// The window's line to the system's resident scanner: it subscribes to the
// scanner's findings over its socket (one line per finding: path, signature,
// pid, separated by tabs) and says what it finds, and tells whether the
// scanner runs. A scanner that is not there, or goes, is looked for again
// every little while; only a listener run by root is believed.

#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/driverlink/resident_state.h"

namespace kv {

class ResidentWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRetryMilliseconds = 15000;
  // A line longer than this is no finding: it is dropped with the connection.
  static constexpr qsizetype kMaxLineLength = 16384;

  // `socketPath` and `unitPlaces` as SystemResidentState takes them.
  explicit ResidentWatch(QString socketPath, std::vector<std::string> unitPlaces, QObject* parent = nullptr);

  // Connects now (and again whenever the connection is lost).
  void Start();
  // A connection still open says nothing on the way out.
  ~ResidentWatch() override;
  ResidentState State() const { return state_; }

 signals:
  void Found(const QString& path, const QString& signature);
  void StateChanged(kv::ResidentState state);

 private:
  void TryConnect();
  void ReadLines();
  void SetState(ResidentState state);

  QString socketPath_;
  std::vector<std::string> unitPlaces_;
  QLocalSocket socket_;
  QTimer retry_;
  QByteArray pending_;
  ResidentState state_ = ResidentState::NotInstalled;
};

}  // namespace kv
