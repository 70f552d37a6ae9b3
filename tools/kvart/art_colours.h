#pragma once

// The few colours every picture is drawn from, so the two programs look like
// one product: navy and white with a cyan scanner accent, green for clean and
// red for infected.

#include <QColor>
#include <QRgb>

namespace kv::art {

// The report lists are navy; the strips are drawn over this colour so that
// their soft edges blend into the list they are shown on.
inline constexpr QRgb kListNavy = qRgb(0, 0, 128);

// Pure blue marks the transparent parts of a strip: the report paints those
// pixels with the list's own colour.
inline constexpr QRgb kStripKey = qRgb(0, 0, 255);

inline const QColor kWhite(255, 255, 255);
inline const QColor kInk(12, 26, 70);           // deepest navy: rims, night sky
inline const QColor kDeepNavy(10, 34, 96);      // shield body, title bands
inline const QColor kMidBlue(36, 92, 186);      // shield highlight
inline const QColor kBeam(72, 204, 255);        // the scanner's light
inline const QColor kPaper(246, 248, 252);      // light backgrounds
inline const QColor kSteel(208, 218, 234);      // the far end of light gradients
inline const QColor kClean(52, 178, 104);
inline const QColor kInfected(222, 58, 58);
inline const QColor kSetupTeal(0, 128, 128);    // the installer's panel

}  // namespace kv::art
