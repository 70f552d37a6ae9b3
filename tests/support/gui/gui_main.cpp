// The main() of the GUI tests: a QApplication that draws offscreen, with no
// display (unless QT_QPA_PLATFORM names another platform), and the program's
// pictures ready as Qt resources.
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
