/*
 * Looks up texts in the catalogue file in the chosen language, reading the file again on every
 * call. On top of that lookup it builds a zero-terminated copy in a shared buffer, a UTF-8 form,
 * hint strings of digits read as message numbers, and captions applied through GetDisplayText.
 */
#include "catalogue/message_catalogue.h"

#include <utility>

#include "catalogue/cp1252.h"
#include "catalogue/message_lookup.h"
#include "catalogue/message_numbers.h"
#include "platform/files/file_reads.h"

namespace kv {
namespace {

constexpr std::size_t kMessageTextBufferSize = 128;

bool IsNumberHint(std::string_view hint) {
  if (hint.empty() || hint.size() > 3) return false;
  for (const char c : hint) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

MessageCatalogue::MessageCatalogue(std::filesystem::path languageFile)
    : language_file_(std::move(languageFile)) {
  message_text_buffer_.reserve(kMessageTextBufferSize);
}

std::string MessageCatalogue::GetMessageText(MessageNumber number) const {
  // No record carries number 0, so the file is not read.
  if (number == 0) return {};
  return LookUpMessageInFile(language_file_, number, language_number_);
}

std::error_code MessageCatalogue::Problem() const {
  // The open is tried first so that a missing or unreadable file reports its own error instead of
  // no_message.
  if (const OpenedFile file = OpenForReading(language_file_.string()); !file.Ok()) return file.Error;
  // Every catalogue holds the OK button's text in each of its languages.
  if (GetMessageText(msg::kOk).empty()) return std::make_error_code(std::errc::no_message);
  return {};
}

const char* MessageCatalogue::GetMessageTextZ(MessageNumber number) {
  message_text_buffer_ = GetMessageText(number);
  return message_text_buffer_.c_str();
}

std::string MessageCatalogue::GetDisplayText(MessageNumber number) const {
  return Cp1252ToUtf8(GetMessageText(number));
}

std::string MessageCatalogue::ResolveHintNumber(std::string_view hint) const {
  if (!IsNumberHint(hint)) return std::string(hint);
  MessageNumber number = 0;
  // At most three digits, so 999 fits in the 16-bit number; "042" gives 42.
  for (const char c : hint) number = static_cast<MessageNumber>(number * 10 + (c - '0'));
  return GetDisplayText(number);
}

MessageLookup DisplayTextLookup(const MessageCatalogue& catalogue) {
  // The lambda holds a reference, which is why the catalogue must outlive the lookup.
  return [&catalogue](MessageNumber number) { return catalogue.GetDisplayText(number); };
}

void ApplyCatalogueCaptions(const MessageCatalogue& catalogue, std::span<const TaggedCaption> items) {
  for (const TaggedCaption& item : items) {
    // A tag such as 65536 has low bits 0, so its caption becomes empty, since message 0 has no
    // text.
    if (item.tag <= 0 || item.caption == nullptr) continue;
    *item.caption = catalogue.GetDisplayText(static_cast<MessageNumber>(item.tag & 0xFFFF));
  }
}

}  // namespace kv
