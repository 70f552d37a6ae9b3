/*
 * Gathers what is said about signatures: a name count from the program folder's virus.lst, and the
 * imported set as LoadImportedSetFrom finds it over the given places. SignatureDescriptionLines
 * then turns this into English lines. When the imported file was unusable or absent, one line
 * stands in for the counts.
 */
#include "scan/imported/signature_description.h"

#include <ctime>

#include "platform/files/whole_file.h"
#include "report/log_file.h"

namespace kv {

namespace {

// virus.lst holds one name a signature; a list beyond this is no list of ours.
constexpr std::uint64_t kVirusListLimit = std::uint64_t{64} << 20;

// Counts lines holding anything besides carriage returns: "a\r\n\r\nb" gives 2, and a last line
// without a newline still counts.
std::optional<std::uint64_t> ShippedCount(const std::string& programFolder) {
  const FileContents list = ReadWholeFile(programFolder + "virus.lst", kVirusListLimit);
  // A failed read gives no count rather than zero, so the line says unknown instead of claiming no
  // names.
  if (list.Error) return std::nullopt;
  std::uint64_t names = 0;
  bool lineHasText = false;
  for (const char c : list.Bytes) {
    if (c == '\n') {
      if (lineHasText) ++names;
      lineHasText = false;
    } else if (c != '\r') {
      lineHasText = true;
    }
  }
  if (lineHasText) ++names;
  return names;
}

std::string JoinedPlaces(const std::vector<std::string>& places) {
  std::string text;
  for (const std::string& place : places) text += (text.empty() ? "" : ", ") + place;
  return text;
}

}  // namespace

// Built by appending: GCC 12 warns falsely (-Wrestrict) about inserting into
// the string in a release build.
std::string GroupedNumber(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A separator goes before each digit whose distance from the end is a multiple of three. For
    // 6612345 (seven digits) it goes before positions 1 and 4, giving 6,612,345.
    if (at > 0 && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string UtcTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[64] = {};
  // When gmtime_r cannot convert the seconds, or the text does not fit the buffer, the raw count
  // of seconds is shown instead.
  if (::gmtime_r(&time, &parts) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
    return std::to_string(seconds) + " s after 1970";
  }
  return text;
}

SignatureDescription DescribeSignatures(const std::string& programFolder) {
  return DescribeSignatures(programFolder, ImportedSetPlaces(programFolder));
}

SignatureDescription DescribeSignatures(const std::string& programFolder, const std::vector<std::string>& places) {
  SignatureDescription description;
  description.programFolder = programFolder;
  // The shipped count and the imported set are looked up independently, so either can be missing
  // while the other is shown.
  description.shippedCount = ShippedCount(programFolder);
  description.placesLookedAt = places;
  description.imported = LoadImportedSetFrom(places);
  return description;
}

std::vector<std::string> SignatureDescriptionLines(const SignatureDescription& description) {
  std::vector<std::string> lines;
  lines.push_back("Shipped signatures: " +
                  (description.shippedCount ? GroupedNumber(*description.shippedCount)
                                            : std::string("unknown (virus.lst cannot be read)")) +
                  " (" + description.programFolder + ")");
  const LoadedImportedSet& imported = description.imported;
  // An unusable file is reported on its own line with no counts and no list of places, because the
  // search stopped at that file.
  if (!imported.problem.empty()) {
    lines.push_back(OneLine("Imported signatures: not used: " + imported.path + ": " + imported.problem));
    return lines;
  }
  // A null set with no problem means no place held a file, so the places looked at are listed
  // instead.
  if (!imported.set) {
    lines.push_back("Imported signatures: none (looked for " + JoinedPlaces(description.placesLookedAt) + ")");
    return lines;
  }
  const ImportedSetCounts& counts = imported.set->Counts();
  const ImportedSetSource& source = imported.set->Source();
  // The headline number is Total() of the counts; the breakdown by kind follows on an indented
  // line.
  lines.push_back("Imported signatures: " + GroupedNumber(counts.Total()) + " (" + imported.path + ", imported " +
                  UtcTimeText(source.importTime) + ")");
  lines.push_back("  file hashes: " + GroupedNumber(counts.fileHashes) +
                  ", section hashes: " + GroupedNumber(counts.sectionHashes) +
                  ", body signatures: " + GroupedNumber(counts.bodies) +
                  ", allowed hashes: " + GroupedNumber(counts.allowedHashes));
  // The origins are the importer's words about outside files: one line each.
  for (const std::string& origin : source.origins) lines.push_back(OneLine("  from " + origin));
  return lines;
}

}  // namespace kv
