#include "tools/kvart/strips.h"

#include <QPainter>

#include "tools/kvart/art_colours.h"
#include "tools/kvart/colour_depth.h"
#include "tools/kvart/drawing.h"

namespace kv::art {

QImage HeaderStrip() {
  QImage art = NewCanvas(kHeaderStripWidth, kHeaderFrames * kReportItemHeight, QColor(kListNavy));
  QPainter painter(&art);
  PrepareSmoothPainter(painter);
  const QRectF shield(6, 8, 78, 98);
  // The scanner's signal spreads to the right of the shield, towards the text.
  DrawWaves(painter, LogoScannerCentre(shield), 46, 8, 3,
            WithAlpha(kBeam, 220), 2.2, 80);
  DrawLogo(painter, shield);
  painter.end();
  return KeyOutListNavy(art);
}

QImage SummaryStrip(ScanOutcome outcome) {
  QImage art = NewCanvas(kSummaryStripWidth, kSummaryFrames * kReportItemHeight, QColor(kListNavy));
  QPainter painter(&art);
  PrepareSmoothPainter(painter);
  // The left part stays transparent: the counts are drawn at x 140 and may
  // run into the strip's place when they are long.
  const QRectF box(18, 3, 42, 51);
  const QColor accent = outcome == ScanOutcome::Clean ? kClean : kInfected;
  DrawShield(painter, box, ShieldLook{Mix(accent, kWhite, 0.25), accent.darker(150), kWhite, 2.2});
  const QRectF mark(box.left() + box.width() * 0.27, box.top() + box.height() * 0.24, box.width() * 0.46,
                    box.height() * 0.40);
  if (outcome == ScanOutcome::Clean) {
    DrawCheck(painter, mark, kWhite, 4.2);
  } else {
    DrawCross(painter, mark, kWhite, 4.2);
  }
  painter.end();
  return KeyOutListNavy(art);
}

}  // namespace kv::art
