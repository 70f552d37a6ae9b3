#pragma once
// Drawing the report: the picture strips a line can show a frame of, and the
// owner-draw routine that paints one report line into an image list box.
//
// The report list holds only a strip id per picture; the strips themselves are
// pixmaps the main window loads once for the screen's colour depth and keeps
// for the whole run, and every window that shows the report draws from them.

#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyle>
#include <functional>
#include <optional>

#include "controls/imagelistbox/timg_lbox.h"
#include "report/report_list.h"
#include "report/report_text.h"

class QPainter;

namespace kv {

// Loads a picture of the program by name ("repo265", "1", ...); a picture that
// is missing comes back null.
using PictureLoader = std::function<QPixmap(const QString& name)>;

// The program's own pictures, the Qt resources under :/bitmaps/<name>.png.
QPixmap LoadResourcePicture(const QString& name);

// The resource names of the three strips for a colour depth in bits per pixel:
// 16 or more and exactly 8 have their own sets, fewer colours have none.
struct StripNames {
  QString Header;
  QString Clean;
  QString Infected;
};
std::optional<StripNames> StripNamesForDepth(int colourDepth);

// The three picture strips: frames stacked vertically, each one report line
// high. Pure blue (0,0,255) pixels of a strip stand for the list's colour.
class ReportStrips {
 public:
  // No strips: report lines are then drawn without pictures.
  ReportStrips() = default;

  // The strips for the screen's colour depth.
  static ReportStrips Load(int colourDepth, const PictureLoader& load = LoadResourcePicture);

  void Set(ReportStrip id, QPixmap strip);
  // The strip behind an id; nullptr for ReportStrip::None and for a strip that
  // was not loaded.
  const QPixmap* Get(ReportStrip id) const;
  // True when at least one strip is loaded, so that report lines get pictures.
  bool HasStrips() const;
  // Frees the strips when the main window closes.
  void Clear();

 private:
  QPixmap header_;
  QPixmap clean_;
  QPixmap infected_;
};

// Everything a report line is drawn from. The main window owns all three for
// the whole run; every window that draws the report refers to the same ones.
struct ReportDrawingSources {
  const ReportList& Report;
  const StatusWords& Words;
  const ReportStrips& Strips;
};

// Paints report entry `index` as item `index` of `listBox`, into `canvas`, which
// the list box has prepared with its font, brush and pen (highlight colours
// for a selected item). Draws nothing while the report is hidden (after
// ClearReport, before the next entry) or when the index has no entry.
void DrawReportEntry(const ReportDrawingSources& sources, const TimgLBox& listBox, QPainter& canvas, int index,
                     const QRect& rect, QStyle::State state);

// The text DrawReportEntry writes for entry `index` (the line and, in its
// column, the detail) and where it runs, for the tooltip of a line that does
// not fit. Empty while the report is hidden.
TimgLBox::ItemTextSpan ReportEntrySpan(const ReportDrawingSources& sources, const TimgLBox& listBox, int index);

}  // namespace kv
