/*
 * Chooses and holds the three picture strips of the report. Load asks StripNamesForDepth for the
 * resource names that suit the screen's colour depth and fetches each one through the loader. Set
 * replaces one strip by its id, and Get and HasStrips treat a null pixmap as not loaded. Clear
 * returns to the empty state, in which lines are drawn without pictures.
 */
#include "ui/reportdrawing/report_drawing.h"

namespace kv {

QPixmap LoadResourcePicture(const QString& name) {
  return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(name));
}

std::optional<StripNames> StripNamesForDepth(int colourDepth) {
  if (colourDepth >= 16) return StripNames{"repo265", "sum265", "sum165"};
  if (colourDepth == 8) return StripNames{"repo2256", "sum2256", "sum1256"};
  // Sixteen colours cannot show the strips' shading; such screens get none.
  return std::nullopt;
}

// At depth 24 all three strips are fetched from the 16-or-more set; at depth 4 nothing is fetched,
// every strip stays null and HasStrips is false. A name the loader cannot find leaves only that
// strip null.
ReportStrips ReportStrips::Load(int colourDepth, const PictureLoader& load) {
  ReportStrips strips;
  if (const std::optional<StripNames> names = StripNamesForDepth(colourDepth)) {
    strips.header_ = load(names->Header);
    strips.clean_ = load(names->Clean);
    strips.infected_ = load(names->Infected);
  }
  return strips;
}

void ReportStrips::Set(ReportStrip id, QPixmap strip) {
  switch (id) {
    case ReportStrip::HeaderStrip: header_ = std::move(strip); break;
    case ReportStrip::SummaryStripClean: clean_ = std::move(strip); break;
    case ReportStrip::SummaryStripInfected: infected_ = std::move(strip); break;
    case ReportStrip::None: break;
  }
}

const QPixmap* ReportStrips::Get(ReportStrip id) const {
  const QPixmap* strip = nullptr;
  switch (id) {
    case ReportStrip::HeaderStrip: strip = &header_; break;
    case ReportStrip::SummaryStripClean: strip = &clean_; break;
    case ReportStrip::SummaryStripInfected: strip = &infected_; break;
    case ReportStrip::None: break;
  }
  // The switch leaves strip null for None, and a null pixmap counts as not loaded, so a caller
  // tests only for nullptr.
  return strip && !strip->isNull() ? strip : nullptr;
}

bool ReportStrips::HasStrips() const { return !header_.isNull() || !clean_.isNull() || !infected_.isNull(); }

// A default-constructed value holds three null pixmaps, so assigning it drops every strip at once.
void ReportStrips::Clear() { *this = ReportStrips(); }

}  // namespace kv
