/*
 * Appends report entries held by unique_ptr, stores empty texts as none, and tells the listener
 * the index of each new entry.
 */
#include "report/report_list.h"

namespace kv {

namespace {
std::optional<std::string> StoredText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return std::string(text);
}
}  // namespace

ReportEntry& ReportList::AddReportEntry(std::string_view text, std::string_view detail,
                                        std::uint32_t flags) {
  auto entry = std::make_unique<ReportEntry>();
  entry->Text = StoredText(text);
  entry->Detail = StoredText(detail);
  entry->Flags = flags;
  entries_.push_back(std::move(entry));
  // Any new entry makes the report visible again, including the first one after ClearReport.
  visible_ = true;
  // The listener runs after the push, so at(index) already returns the new entry.
  if (entryAdded_) entryAdded_(entries_.size() - 1);
  return *entries_.back();
}

void ReportList::AttachReportPicture(ReportEntry& entry, ReportStrip strip, std::int32_t frame,
                                     std::int32_t left, std::int32_t textLeft) {
  if (strip == ReportStrip::None) return;
  entry.Picture = ReportPicture{strip, frame, left, textLeft};
}

void ReportList::ClearReport() {
  visible_ = false;
  // The listener is not told of the clearing, and references handed out by AddReportEntry no
  // longer refer to anything.
  entries_.clear();
}

}  // namespace kv
