/*
 * Checks a document for macro viruses through DocumentCheck, which makes the context's engine
 * buffer the match window. CheckDocument opens the file as a Word document and picks a path by the
 * status. A file that is not a Word document is matched raw in consecutive blocks. An opened one
 * is matched macro by macro. Any other status gets no matching. The document is closed in every
 * case.
 */
#include "scan/macro/document_check.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string_view>

#include "scan/compound/compound_document.h"

namespace kv {

namespace {

// Names compared, upper-cased, with the name of each clean macro.
constexpr std::array<std::string_view, 4> kSelfStartingNames = {"AUTOOPEN", "AUTOCLOSE", "PAYLOAD",
                                                                 "AUTOEXEC"};
// A macro of this name anywhere in the document cancels the self-starting report, whether it comes
// before or after the self-starting macro.
constexpr std::string_view kExemptingName = "CLEANALL";

constexpr std::uint32_t kMacroVirusFlags =
    ReportFlags::rfMacroVirus | ReportFlags::rfInfectedFile | ReportFlags::EngineColumn;
constexpr std::uint32_t kAutoMacroFlags =
    ReportFlags::rfAutoMacro | ReportFlags::rfInfectedFile | ReportFlags::EngineColumn;
constexpr std::uint32_t kRawFindingFlags = ReportFlags::rfInfectedFile | ReportFlags::EngineColumn;

// Only ASCII a to z are changed; every other byte passes through unchanged.
std::string UpperCased(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class DocumentCheck {
 public:
  DocumentCheck(ScanContext& context, const std::string& displayName)
      : context_(context),
        engine_(context.engine),
        displayName_(displayName),
        buffer_(context.engineBuffer.data(), kFileWindowSize) {
    SetMatchWindow(engine_.window, kFileWindowSize, context.engineBuffer.data());
  }

  // The file's bytes in blocks of 4000, until the first finding.
  bool ScanRaw(const CompoundDocument& document) {
    engine_.hits.Clear();
    // The offset advances by the bytes actually read, so blocks follow each other without gap or
    // overlap; a read of zero ends the scan with no finding.
    for (std::uint64_t offset = 0;; offset += engine_.window.Count) {
      engine_.window.WindowOffset = ClampedOffset(offset);
      engine_.window.Count = static_cast<std::uint32_t>(document.ReadFile(offset, buffer_));
      if (engine_.window.Count == 0) return false;
      MatchMacroTree(engine_.database, engine_.window, engine_.hits);
      if (engine_.hits.HitCount() > 0) {
        ReportMacroVirus(kRawFindingFlags);
        return true;
      }
    }
  }

  // Every macro of a Word 6/7 document, until the first finding.
  bool ScanMacros(CompoundDocument& document) {
    bool selfStarting = false;
    bool exempt = false;
    bool found = false;
    // As a do-while, the loop matches the current macro before any move. It stops at the first
    // hit, or when NextMacro reports no move.
    do {
      MatchMacroText(document);
      if (engine_.hits.HitCount() > 0) {
        // A virus outweighs the suspicion: the document is reported once.
        ReportMacroVirus(kMacroVirusFlags);
        // Clearing selfStarting keeps a suspect report from following the virus report; no later
        // macro can set it again, because the loop ends on the hit.
        selfStarting = false;
        found = true;
      } else {
        document.FindMacroNames();
        if (document.CurrentNameB()) {
          const std::string name = UpperCased(document.CurrentMacroName());
          if (std::find(kSelfStartingNames.begin(), kSelfStartingNames.end(), name) != kSelfStartingNames.end()) {
            selfStarting = true;
          }
          if (name == kExemptingName) exempt = true;
        }
      }
    } while (document.NextMacro() == NextMacroResult::Moved && engine_.hits.HitCount() == 0);

    if (selfStarting && !exempt) Report("", kAutoMacroFlags);
    return found;
  }

 private:
  static std::uint32_t ClampedOffset(std::uint64_t offset) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, std::numeric_limits<std::uint32_t>::max()));
  }

  // The first 4000 bytes of the macro's text, decrypted, through the tree.
  void MatchMacroText(CompoundDocument& document) {
    const MacroDescriptor macro = document.CurrentMacro();
    MatchWindow& window = engine_.window;
    // A text offset the document cannot map is reported as window offset 0.
    window.WindowOffset = ClampedOffset(document.MapStreamOffset(macro.TextOffset).value_or(0));
    document.SetStreamPos(macro.TextOffset);
    // Only the first 4000 bytes of a longer macro text are matched; a shorter text gives a shorter
    // window.
    const auto length = std::min<std::uint32_t>(macro.TextLength, kFileWindowSize);
    window.Count = static_cast<std::uint32_t>(document.ReadStream(buffer_.first(length)));
    // A key of zero would leave the bytes unchanged, so the XOR pass runs only for a non-zero key.
    if (macro.Key != 0) {
      for (std::uint8_t& byte : buffer_.first(window.Count)) byte ^= macro.Key;
    }
    MatchMacroTree(engine_.database, window, engine_.hits);
  }

  void ReportMacroVirus(std::uint32_t flags) {
    engine_.database.ReadMacroVirusName(engine_.hits);
    Report(engine_.database.CurrentMacroVirusName(), flags);
    // Only virus reports add to InfectedFound; a suspect entry made through Report alone does not.
    ++context_.counters.InfectedFound;
  }

  void Report(const std::string& detail, std::uint32_t flags) {
    ReportFinding(context_, displayName_, detail, flags);
  }

  ScanContext& context_;
  ScanEngine& engine_;
  const std::string& displayName_;
  std::span<std::uint8_t> buffer_;  // the match window's 4000 bytes
};

}  // namespace

// Opens the path here and hands it to the overload below.
bool CheckDocument(ScanContext& context, const std::string& path, const std::string& displayName) {
  return CheckDocument(context, OpenForReading(path), displayName);
}

bool CheckDocument(ScanContext& context, OpenedFile opened, const std::string& displayName) {
  CompoundDocument document;
  DocumentCheck check(context, displayName);
  bool found = false;
  switch (document.OpenWordDocument(std::move(opened))) {
    case DocumentStatus::NotWordDocument:
      found = check.ScanRaw(document);
      break;
    case DocumentStatus::Opened:
      found = check.ScanMacros(document);
      break;
    default:
      // Cannot be opened, or a command table of an impossible length.
      break;
  }
  document.CloseWordDocument();
  return found;
}

}  // namespace kv
