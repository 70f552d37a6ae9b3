#pragma once
// One window per user. Two windows would each write the lists and settings
// when they close, the last over the first's, and would scan the same
// download folders twice. So the first window listens on a local socket of
// the user's, and a later start hands it its command line and ends; the
// first window then comes to the front.
//
// The socket lies in the user's runtime folder ($XDG_RUNTIME_DIR, which only
// the user can enter), and is made readable and writable by the user alone.
// A lock file beside it makes the test "is a window there? else become it"
// one step, so two starts at the same moment still give one window; a socket
// that a killed window left behind is taken over.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kv {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    First,       // no window ran: this process is the window and listens
    HandedOver,  // a window runs and has the command line: this process ends
    Alone,       // no socket could be had: this process is a window that nobody can reach
  };

  // "<runtime folder>/karvelon-window", in $XDG_RUNTIME_DIR or Qt's private
  // replacement for it.
  static QString DefaultSocketPath();

  explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

  // Hands `arguments` (the command line less the program) to the window that
  // runs, or becomes that window.
  Role Claim(const QStringList& arguments);

 signals:
  // A later start handed over its command line, whole and in order.
  void AnotherStart(const QStringList& arguments);

 private:
  bool HandOver(const QStringList& arguments) const;
  void Accept();

  QString socketPath_;
  QLocalServer server_;
};

}  // namespace kv
