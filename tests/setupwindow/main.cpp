// The installer window's tests need a QApplication and the pictures; they draw
// offscreen unless a display is asked for.
#include <QApplication>
#include <gtest/gtest.h>

#include "resources/pictures/pictures.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kv::InitPictures();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
