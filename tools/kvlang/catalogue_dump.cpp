/*
 * Reads a compiled catalogue as a run of fixed-size index records followed by texts, and prints
 * each record as source. Dumper walks the records in order and opens a group whenever the message
 * number changes. When a group closes, it checks that every language has a text. Problems are
 * collected both in a list and as comments in the printed source.
 */
#include "tools/kvlang/catalogue_dump.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "catalogue/catalogue_record.h"
#include "tools/kvlang/catalogue_source.h"

namespace kv {
namespace {

// Linear search by language number; returns nullptr for a number no source language uses.
const SourceLanguage* FindLanguage(std::uint8_t number) {
  for (const SourceLanguage& language : kSourceLanguages) {
    if (language.number == number) return &language;
  }
  return nullptr;
}

class Dumper {
 public:
  explicit Dumper(std::span<const std::uint8_t> catalogue) : catalogue_(catalogue) {}

  CatalogueDump Run() {
    // The index has no count: it ends where the first text begins.
    std::uint64_t indexEnd = catalogue_.size();
    std::size_t position = 0;
    // Records are read while a whole one fits before indexEnd, which can only shrink as records
    // are read.
    for (std::size_t index = 0; position + kCatalogueRecordSize <= indexEnd; ++index) {
      CatalogueRecordBytes bytes;
      std::copy_n(catalogue_.begin() + static_cast<std::ptrdiff_t>(position), bytes.size(), bytes.begin());
      const CatalogueRecord record = DecodeCatalogueRecord(bytes);
      position += kCatalogueRecordSize;
      // A non-empty text that starts at or after the current position marks the earliest point
      // where the index may end. Empty texts and offsets back into records already read do not
      // move it. Example: if the first record points at offset 40, no record reaching past byte 40
      // is read.
      if (record.length > 0 && record.offset >= position) {
        indexEnd = std::min<std::uint64_t>(indexEnd, record.offset);
      }
      PrintRecord(index, record);
    }
    EndGroup();
    if (position < indexEnd) {
      Problem("the last " + std::to_string(indexEnd - position) + " bytes of the index do not make a whole record");
    }
    // The counts are only known after the walk, so the summary line is put in front at the end.
    dump_.source = "# " + std::to_string(dump_.messageCount) + " messages, " + std::to_string(dump_.textCount) +
                   " texts\n" + dump_.source;
    return std::move(dump_);
  }

 private:
  void Problem(const std::string& what) {
    dump_.problems.push_back(what);
    dump_.source += "  # " + what + "\n";
  }

  void StartGroup(MessageNumber number) {
    EndGroup();
    // seenNumbers_ holds every number that opened a group, so a number that comes back after
    // another one is reported.
    if (!seenNumbers_.insert(number).second) {
      dump_.problems.push_back("message " + std::to_string(number) +
                               " appears again apart from its group, where no lookup reaches it");
    }
    group_ = number;
    groupLanguages_ = {};
    dump_.source.append("\n").append(std::to_string(number)).append("\n");
    ++dump_.messageCount;
  }

  void EndGroup() {
    if (!group_) return;
    for (const SourceLanguage& language : kSourceLanguages) {
      // Indexed by language number less one, so language numbers are expected to run from 1 to the
      // number of source languages.
      if (!groupLanguages_[language.number - 1]) {
        dump_.problems.push_back("message " + std::to_string(*group_) + " has no text in " + language.code);
      }
    }
    group_.reset();
  }

  void PrintRecord(std::size_t index, const CatalogueRecord& record) {
    const std::string where = "record " + std::to_string(index) + " (message " + std::to_string(record.number) +
                              ", language " + std::to_string(record.language) + "): ";
    if (record.number == 0) {
      Problem(where + "message number 0");
      return;
    }
    // The group opens before the language and bounds checks, so a record with a bad language or
    // text still opens its number's group.
    if (group_ != record.number) StartGroup(record.number);
    const SourceLanguage* language = FindLanguage(record.language);
    if (!language) {
      Problem(where + "unknown language");
      return;
    }
    // Widened to 64 bits so that offset plus length cannot wrap around before the comparison.
    if (static_cast<std::uint64_t>(record.offset) + record.length > catalogue_.size()) {
      Problem(where + "the text at " + std::to_string(record.offset) + " (" + std::to_string(record.length) +
              " bytes) reaches past the end of the file");
      return;
    }
    const auto text = catalogue_.subspan(record.offset, record.length);
    // A repeated language is reported, but its text is still printed.
    if (groupLanguages_[language->number - 1]) {
      dump_.problems.push_back(where + "a second text in " + language->code + ", where no lookup reaches it");
    }
    groupLanguages_[language->number - 1] = true;
    dump_.source += std::string("  ") + language->code + ": " +
                    QuoteCatalogueText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())) +
                    "\n";
    ++dump_.textCount;
  }

  std::span<const std::uint8_t> catalogue_;
  CatalogueDump dump_;
  std::optional<MessageNumber> group_;
  std::array<bool, kSourceLanguages.size()> groupLanguages_{};
  std::set<MessageNumber> seenNumbers_;
};

}  // namespace

CatalogueDump DumpCatalogue(std::span<const std::uint8_t> catalogue) { return Dumper(catalogue).Run(); }

}  // namespace kv
