// Feeds arbitrary files to the log viewer's reader, and writes logs of
// reports taken from the same input. Besides the sanitizers' findings it
// stops on any broken promise:
//   - a line read holds a CR or LF;
//   - lines written back with CR LF do not read back the same;
//   - a report written as a log (CreateLog) does not read back as its log
//     lines, one per entry, or a line holds a control character;
//   - appending the report (AppendLog) does not add exactly its lines.
//
// The report: the input cut at NUL bytes, an entry each; the first byte of an
// entry chooses its flags, and a 0x01 byte divides its text from its detail.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "report/log_file.h"

namespace {

using kv::fuzz::Require;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("log_fuzzer");
  return folder;
}

constexpr std::uint32_t kFlagChoices[] = {
    0,
    kv::ReportFlags::EngineColumn,
    kv::ReportFlags::rfDetailColumn | kv::ReportFlags::EngineColumn,
    kv::ReportFlags::rfInfectedFile | kv::ReportFlags::rfDetailColumn,
    kv::ReportFlags::rfInfectedMember | kv::ReportFlags::rfDetailColumn,
    kv::ReportFlags::rfInfectedArchive,
    kv::ReportFlags::rfAutoMacro | kv::ReportFlags::rfDetailColumn,
    kv::ReportFlags::rfMacroVirus | kv::ReportFlags::rfCleaned,
    kv::ReportFlags::rfInfectedFile | kv::ReportFlags::rfCopied,
    kv::ReportFlags::rfInfectedFile | kv::ReportFlags::rfMoved,
    kv::ReportFlags::rfInfectedFile | kv::ReportFlags::rfDeleted,
    kv::ReportFlags::rfInfectedFile | kv::ReportFlags::rfCleanFailed,
    kv::ReportFlags::rfInfectedSystemArea | kv::ReportFlags::SummaryColumn,
};

kv::ReportList ReportOf(std::string_view input) {
  kv::ReportList report;
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    std::string_view entry = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    std::uint32_t flags = 0;
    if (!entry.empty()) {
      flags = kFlagChoices[static_cast<std::uint8_t>(entry[0]) % std::size(kFlagChoices)];
      entry.remove_prefix(1);
    }
    const std::size_t divide = entry.find('\x01');
    const std::string_view text = entry.substr(0, divide);
    const std::string_view detail = divide == std::string_view::npos ? std::string_view() : entry.substr(divide + 1);
    report.AddReportEntry(text, detail, flags);
  }
  return report;
}

kv::StatusWords Words() {
  return {"archive infected", "automatic macros", "infected", "copied", "moved", "cleaned", "not cleaned",
          "deleted", "to", "action failed"};
}

std::vector<std::string> ReadLines(const std::string& path) {
  kv::LogLines log = kv::ReadLogLines(path);
  Require(!log.Error);
  for (const std::string& line : log.Lines) Require(line.find_first_of("\r\n") == std::string::npos);
  return std::move(log.Lines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kv::fuzz::AsText({data, size});

  // Any file, as the viewer opens it, and its lines written back.
  const std::vector<std::string> lines = ReadLines(Folder().Write("any.log", input));
  std::string back;
  for (const std::string& line : lines) back += line + "\r\n";
  Require(ReadLines(Folder().Write("back.log", back)) == lines);

  // A report written as a log and read back.
  const kv::ReportList report = ReportOf(input);
  const kv::StatusWords words = Words();
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < report.size(); ++i) {
    expected.push_back(kv::LogLineText(*report.at(i), words));
    for (const char c : expected.back()) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  const std::string log = Folder().File("report.log");
  Require(kv::CreateLog(log, report, words).Ok());
  Require(ReadLines(log) == expected);
  Require(kv::AppendLog(log, report, words).Ok());
  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  Require(ReadLines(log) == twice);
  return 0;
}
