#pragma once
// The scan report: one ReportEntry per line, in the order the scan produced them.
//
// The list knows nothing of windows. A window that shows the report listens for
// new entries (one list-box item per entry) and draws entry i for item i; the
// picture of a line names one of the window's strips by id, because the strips
// are bitmaps the window owns and only the window can draw.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The Flags word of a report line. The low 16 bits are the Column.
namespace ReportFlags {
inline constexpr std::uint32_t ColumnMask = 0x0000FFFF;
inline constexpr std::uint32_t rfInfectedFile = 0x00010000;
inline constexpr std::uint32_t rfInfectedMember = 0x00020000;
inline constexpr std::uint32_t rfInfectedArchive = 0x00040000;
// Something the scan met and did not scan, or not to its end: `Text` names it,
// `Detail` says why in the user's language.
inline constexpr std::uint32_t rfNotScanned = 0x00080000;
inline constexpr std::uint32_t rfInfectedSystemArea = 0x00100000;
inline constexpr std::uint32_t rfCleanFailed = 0x00200000;
inline constexpr std::uint32_t rfCleaned = 0x00400000;
inline constexpr std::uint32_t rfDetailColumn = 0x00800000;
inline constexpr std::uint32_t rfCopied = 0x01000000;
inline constexpr std::uint32_t rfMoved = 0x02000000;
inline constexpr std::uint32_t rfDeleted = 0x04000000;
inline constexpr std::uint32_t rfAutoMacro = 0x10000000;
inline constexpr std::uint32_t rfMacroVirus = 0x40000000;

// Column 1 marks a line produced by the scanning engine.
inline constexpr std::uint32_t EngineColumn = 1;
// The summary lines put their count at x = 140.
inline constexpr std::uint32_t SummaryColumn = 140;

constexpr std::uint32_t Column(std::uint32_t flags) { return flags & ColumnMask; }
}  // namespace ReportFlags

// The picture strips a report line can show a frame of. The window maps each id
// to the bitmap it loaded for the screen's colour depth.
enum class ReportStrip { None, HeaderStrip, SummaryStripClean, SummaryStripInfected };

struct ReportPicture {
  ReportStrip Strip = ReportStrip::None;
  std::int32_t Frame = 0;
  std::int32_t Left = 0;
  std::int32_t TextLeft = 0;
};

// Where the scan found the file a report line names, so that an action on
// infected files reaches that very file again: from the resource the scan
// started at, one folder at a time, never through a link, to a file that is
// still the one scanned. Text is Resource followed by the path below it.
struct ScannedFileOrigin {
  // The resource's folder as the scan opened it, ending with "/": the folder
  // entry itself, or the folder of a file entry.
  std::string Resource;
  // The scanned file's identity (st_dev, st_ino).
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

struct ReportEntry {
  // An empty text is stored as none.
  std::optional<std::string> Text;
  std::optional<std::string> Detail;
  std::uint32_t Flags = 0;
  std::optional<ReportPicture> Picture;
  // Set only on the lines that name a file of its own (an infected file or
  // document, an archive holding a finding). A name inside an archive, or a
  // document copied out of one, has none, whatever its text looks like.
  std::optional<ScannedFileOrigin> Origin;
  // What the last action on infected files did beyond the flags: the path the
  // copy or moved file got (a name already taken in the destination is never
  // replaced, so it may be numbered), and whether the action failed on the
  // file. Both are shown after the status words.
  std::optional<std::string> ActionTarget;
  bool ActionFailed = false;

  std::string_view TextOrEmpty() const { return Text ? std::string_view(*Text) : std::string_view(); }
  std::string_view DetailOrEmpty() const { return Detail ? std::string_view(*Detail) : std::string_view(); }
};

class ReportList {
 public:
  // Called after an entry was appended, with its index; the report window adds
  // its list-box item here.
  using EntryAdded = std::function<void(std::size_t index)>;

  ReportEntry& AddReportEntry(std::string_view text, std::string_view detail, std::uint32_t flags);
  // Gives the entry its picture; a strip of None (no strips on low-colour
  // screens) leaves the entry without one.
  static void AttachReportPicture(ReportEntry& entry, ReportStrip strip, std::int32_t frame,
                                  std::int32_t left, std::int32_t textLeft);
  // Empties the list and hides the report until the next entry is added. List
  // boxes showing the report empty their own items.
  void ClearReport();
  void SetCapacity(std::size_t capacity) { entries_.reserve(capacity); }

  bool ReportVisible() const { return visible_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const ReportEntry* at(std::size_t index) const {
    return index < entries_.size() ? entries_[index].get() : nullptr;
  }
  ReportEntry* at(std::size_t index) { return index < entries_.size() ? entries_[index].get() : nullptr; }

  void SetEntryAdded(EntryAdded listener) { entryAdded_ = std::move(listener); }

 private:
  // Entries are held by pointer so a reference handed out stays valid while
  // the list grows during a scan.
  std::vector<std::unique_ptr<ReportEntry>> entries_;
  bool visible_ = false;
  EntryAdded entryAdded_;
};

}  // namespace kv
