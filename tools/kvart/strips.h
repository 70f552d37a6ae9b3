#pragma once

// The report's picture strips: a picture cut into frames one report line high
// and stacked vertically; line k of a group shows frame k, so the lines
// together show the whole picture. Pure blue parts are transparent.

#include <QImage>

namespace kv::art {

inline constexpr int kReportItemHeight = 19;

// The report header: six lines, frame at x 4 with the text at x 122, so the
// picture is at most 118 pixels wide.
inline constexpr int kHeaderFrames = 6;
inline constexpr int kHeaderStripWidth = 112;

// A resource summary: three count lines, frame at x 168.
inline constexpr int kSummaryFrames = 3;
inline constexpr int kSummaryStripWidth = 64;

enum class ScanOutcome { Clean, Infected };

QImage HeaderStrip();
QImage SummaryStrip(ScanOutcome outcome);

}  // namespace kv::art
