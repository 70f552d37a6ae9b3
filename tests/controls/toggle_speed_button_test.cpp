#include <QApplication>
#include <gtest/gtest.h>

#include "controls/speedbutton/toggle_speed_button.h"
#include "tests/controls/pixel_probe.h"

namespace kv {
namespace {

using test::Snapshot;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kSilver = qRgb(192, 192, 192);
constexpr QRgb kNavy = qRgb(0, 0, 128);

QImage Look(bool checked, bool enabled = true) {
  ToggleSpeedButton button;
  button.resize(22, 22);
  button.setChecked(checked);
  button.setEnabled(enabled);
  return Snapshot(button);
}

TEST(ToggleSpeedButton, UpIsRaisedAndDownIsSunkenWithAFilledMark) {
  const QImage up = Look(false);
  const QImage down = Look(true);
  // Raised: light top-left, dark bottom-right; sunken: the other way round.
  EXPECT_EQ(up.pixel(0, 0), kWhite);
  EXPECT_EQ(up.pixel(21, 21), kBlack);
  EXPECT_EQ(down.pixel(0, 0), kGrey);
  EXPECT_EQ(down.pixel(1, 1), kBlack);
  EXPECT_EQ(down.pixel(21, 21), kWhite);
  // The middle: the face inside an empty ring when up, the navy mark when down.
  EXPECT_EQ(up.pixel(11, 11), kSilver);
  EXPECT_EQ(down.pixel(12, 12), kNavy);
  EXPECT_GT(qGray(up.pixel(11, 11)) - qGray(down.pixel(12, 12)), 100);
  // The face of a button that is down is dithered white and silver.
  const QRgb a = down.pixel(3, 3);
  const QRgb b = down.pixel(4, 3);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == kWhite && b == kSilver) || (a == kSilver && b == kWhite));
}

TEST(ToggleSpeedButton, ADisabledButtonThatIsOnStillShowsItsMark) {
  const QImage down = Look(true, false);
  EXPECT_EQ(down.pixel(12, 12), kGrey);
  EXPECT_EQ(down.pixel(0, 0), kGrey);
}

TEST(ToggleSpeedButton, AClickTogglesIt) {
  ToggleSpeedButton button;
  button.click();
  EXPECT_TRUE(button.isChecked());
  button.click();
  EXPECT_FALSE(button.isChecked());
}

}  // namespace
}  // namespace kv
