// single_instance_probe SOCKET [ARGUMENT...]: claims the one window of SOCKET
// with the arguments. As the first it prints "first", then for each start
// handed over one line "got" and each argument on a line of its own (Qt's
// percent-encoding, so a line break stays on one line), then "end"; it ends
// after `KV_PROBE_STARTS` hand-overs (default 1). A later start prints
// "handed over"; one that found no socket to listen on, "alone".

#include <QCoreApplication>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "ui/singleinstance/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList all = QCoreApplication::arguments();
  if (all.size() < 2) return 2;
  kv::SingleInstance instance(all[1]);
  const char* starts = std::getenv("KV_PROBE_STARTS");
  int left = starts ? std::atoi(starts) : 1;
  switch (instance.Claim(all.mid(2))) {
    case kv::SingleInstance::Role::HandedOver:
      std::puts("handed over");
      return 0;
    case kv::SingleInstance::Role::Alone:
      std::puts("alone");
      return 3;
    case kv::SingleInstance::Role::First:
      break;
  }
  QObject::connect(&instance, &kv::SingleInstance::AnotherStart, [&left](const QStringList& arguments) {
    std::puts("got");
    for (const QString& argument : arguments) std::puts(QUrl::toPercentEncoding(argument).constData());
    std::puts("end");
    std::fflush(stdout);
    if (--left == 0) QCoreApplication::quit();
  });
  std::puts("first");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
