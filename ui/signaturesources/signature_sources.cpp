/*
 * Fills SignatureSources from the program folder's shipped name list and from the two paths where
 * an imported set is looked for, with the program folder first; imported and the unusable fields
 * stay empty.
 */
#include "ui/signaturesources/signature_sources.h"

#include "imported/set/imported_set_builder.h"
#include "scan/imported/imported_signatures.h"
#include "session/settings/list_file.h"

namespace kv {
namespace {

// One name a line, one line a shipped signature.
constexpr const char* kShippedNamesFile = "virus.lst";

}  // namespace

SignatureSources ReadSignatureSources(const std::string& programFolder) {
  SignatureSources sources;
  sources.programFolder = programFolder;
  const ListFileContents names = ReadListFile(programFolder + kShippedNamesFile);
  // A list that cannot be read leaves shippedCount at 0.
  if (names.Ok()) sources.shippedCount = names.Entries.size();
  for (const char* folder : {programFolder.c_str(), kSystemImportedFolder})
    sources.placesLookedIn.push_back(std::string(folder) + std::string(kImportedSetFileName));
  return sources;
}

}  // namespace kv
