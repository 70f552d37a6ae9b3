#pragma once
// Status2, the right part of the main window's bottom bar. It shows a caption
// (the clock, the time of the last check) and, while an archive member is
// decoded, that member's progress: the part done in red from the left edge,
// the rest in the button colour, and the percentage at the top centre. The
// bar stays until the next caption is set.

#include <QLabel>
#include <cstdint>

namespace kv {

class StatusPanel : public QLabel {
  Q_OBJECT

 public:
  explicit StatusPanel(QWidget* parent = nullptr);

  // Gives the panel `designWidth` pixels, or more when the widest clock
  // ("hh.nn.ss - dd/mm/yyyy") would not fit whole in its font.
  void FitWidth(int designWidth);

  // Shows `caption` and ends any progress display.
  void SetCaption(const QString& caption);

  // Draws the progress of a member at once: `bytesOut` decoded of the
  // `uncompressedSize` its central header gives.
  void ShowProgress(std::uint64_t bytesOut, std::uint32_t uncompressedSize);
  bool ShowsProgress() const { return showsProgress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool showsProgress_ = false;
  std::uint64_t bytesOut_ = 0;
  std::uint32_t uncompressedSize_ = 0;
  // What the last whole paint of the bar showed.
  struct Drawn {
    bool Valid = false;
    int Fill = 0;
    int Percent = 0;
  } drawn_;
};

}  // namespace kv
