#pragma once
// Asks the system's resident scanner for its status over its socket, without
// waiting on the caller's thread: the scanner writes its status text and
// closes the connection, and the answer comes as a signal. A scanner that is
// not there, not run by root, or silent for kAnswerMilliseconds counts as not
// running.

#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

#include "platform/driverlink/resident_findings.h"

namespace kv {

class ResidentStatusQuery : public QObject {
  Q_OBJECT

 public:
  static constexpr int kAnswerMilliseconds = 2000;
  // A status longer than this is no status.
  static constexpr qsizetype kMaxStatusLength = 1 << 20;

  // `socketPath` empty: no scanner is asked, and it does not run.
  explicit ResidentStatusQuery(QString socketPath, QObject* parent = nullptr);

  // Starts a question; one already under way goes on instead.
  void Ask();
  // A question under way is dropped without an answer.
  ~ResidentStatusQuery() override;
  bool Asking() const { return asking_; }

 signals:
  // `running` false: no answer (and no findings).
  void Answered(bool running, const std::vector<kv::ReportedFinding>& findings);

 private:
  void Finish(bool answered);

  QString socketPath_;
  QLocalSocket socket_;
  QTimer timeout_;
  QByteArray status_;
  bool asking_ = false;
};

}  // namespace kv
