#pragma once
// The program's message catalogue: every caption, hint, status word and message is
// looked up here by number, in the language chosen at installation. A program
// owns one MessageCatalogue (the installer re-labels its window by changing the
// language of its own); nothing is cached, each lookup reads the file afresh.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "catalogue/catalogue_record.h"

namespace kv {

inline constexpr const char* kLanguageFileName = "langua.ge";

// Language numbers as the installer offers them.
enum : std::uint16_t {
  kLanguageItaliano = 1,
  kLanguageEnglish = 2,
  kLanguageFrancais = 3,
  kLanguageDeutsch = 4,
  kLanguageEspanol = 5,
};

class MessageCatalogue {
 public:
  // `languageFile` is the catalogue, normally ProgramFolder / kLanguageFileName.
  explicit MessageCatalogue(std::filesystem::path languageFile);

  // 0 until the settings have been read: no text is then found.
  std::uint16_t LanguageNumber() const { return language_number_; }
  void SetLanguageNumber(std::uint16_t language) { language_number_ = language; }

  const std::filesystem::path& LanguageFile() const { return language_file_; }

  // The text of `number` in LanguageNumber(), in the catalogue's Windows ANSI
  // bytes (as report lines and log files keep it); empty when the file, the
  // number or the language is missing. Message numbers start at 1.
  std::string GetMessageText(MessageNumber number) const;

  // Whether the catalogue can be used in LanguageNumber(): empty when it can,
  // otherwise why not (the file's own error, or no_message when it holds no
  // texts in the language). A lookup never fails loudly (a missing text is the
  // empty text), so a program that must not run without its words asks this
  // first.
  [[nodiscard]] std::error_code Problem() const;

  // GetMessageText copied into this catalogue's one shared buffer, zero-terminated.
  // The next call overwrites it, so callers copy the text before asking again.
  // The buffer holds 128 characters at the start and grows to take a longer text
  // whole rather than cut it; the pointer stays valid until the next call.
  const char* GetMessageTextZ(MessageNumber number);

  // GetMessageText converted to UTF-8, for the windows and the terminal.
  std::string GetDisplayText(MessageNumber number) const;

  // A hint of one to three decimal digits is a message number and becomes that
  // message's display text; any other hint is the caller's own display text and
  // comes back as it stands.
  std::string ResolveHintNumber(std::string_view hint) const;

 private:
  std::filesystem::path language_file_;
  std::uint16_t language_number_ = 0;
  std::string message_text_buffer_;
};

// A lookup of texts by message number, as the layers above the catalogue take
// it: the scan driver and the system-area check for the status line, the scan
// runs for the report. Tests hand in their own.
using MessageLookup = std::function<std::string(MessageNumber number)>;

// The display texts of `catalogue`, which must outlive the lookup.
MessageLookup DisplayTextLookup(const MessageCatalogue& catalogue);

// A control's caption and the number it carries: a label's or button's `Tag`, a
// menu item's help context.
struct TaggedCaption {
  std::int64_t tag = 0;
  std::string* caption = nullptr;
};

// Gives every item whose number is above 0 the display text of the message formed
// by the number's low 16 bits (so a Tag of 65537 shows message 1); items with 0 or
// less keep their design captions. A number the catalogue lacks gives an empty
// caption.
void ApplyCatalogueCaptions(const MessageCatalogue& catalogue, std::span<const TaggedCaption> items);

}  // namespace kv
