#include "tests/support/gui/gui_test.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv::test {
namespace fs = std::filesystem;

GuiFolder::GuiFolder() : path_(dir_.path().toStdString() + "/") {
  for (const char* sub : {"home", "config", "run"}) fs::create_directories(path_ + sub);
  qputenv("HOME", QByteArray::fromStdString(path_ + "home"));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(path_ + "config"));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_ + "run"));
}

std::string GuiFolder::Write(std::string_view name, std::string_view bytes) const {
  const fs::path path = *this / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path.string();
}

std::string GuiFolder::MakeFolder(std::string_view name) const {
  fs::create_directories(*this / name);
  return *this / name + "/";
}

std::string GuiFolder::Read(std::string_view path) const {
  const std::string whole = path.starts_with('/') ? std::string(path) : *this / path;
  std::ifstream file(whole, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void GuiTest::TearDown() { FreeClosedWindows(); }

void GuiTest::OnNextModalWindow(std::function<void(QWidget*)> script) {
  QTimer::singleShot(0, [script = std::move(script)] { script(QApplication::activeModalWidget()); });
}

void GuiTest::FreeClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace kv::test
