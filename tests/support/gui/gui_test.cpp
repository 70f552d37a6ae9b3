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
}

void GuiTest::TearDown() { FreeClosedWindows(); }

void GuiTest::OnNextModalWindow(std::function<void(QWidget*)> script) {
  QTimer::singleShot(0, [script = std::move(script)] { script(QApplication::activeModalWidget()); });
}

void GuiTest::FreeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace kv::test
