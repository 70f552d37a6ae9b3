#include "tests/support/gui/gui_test.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace kv::test {

GuiFolder::GuiFolder() : ScratchFolder("kvgui") {
  for (const char* sub : {"home", "config", "run"}) MakeFolder(sub);
  qputenv("HOME", QByteArray::fromStdString(*this / "home"));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(*this / "config"));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(*this / "run"));
  // A settings file without a language takes it from the locale: no locale,
  // Italiano, unless the test sets one.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) qunsetenv(variable);
}

void GuiTest::TearDown() { FreeClosedWindows(); }

void GuiTest::OnNextModalWindow(std::function<void(QWidget*)> script) {
  QTimer::singleShot(0, [script = std::move(script)] { script(QApplication::activeModalWidget()); });
}

void GuiTest::FreeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace kv::test
