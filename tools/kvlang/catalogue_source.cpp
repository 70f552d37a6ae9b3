/*
 * Parses catalogue source line by line into texts per message and language, and turns catalogue
 * bytes back into quoted source. ParseCatalogueSource drops a byte order mark and line ends and
 * feeds each line to SourceParser. SourceParser tracks the open block, converts quoted texts into
 * the Windows ANSI code page through Unquote, and gathers errors. QuoteCatalogueText writes the
 * escapes Unquote reads.
 */
#include "tools/kvlang/catalogue_source.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "catalogue/cp1252.h"

namespace kv {
namespace {

// A text's length must fit 16 bits, so a text holds at most 65535 bytes.
constexpr std::size_t kMaxTextBytes = std::numeric_limits<std::uint16_t>::max();

std::string_view Trim(std::string_view s) {
  // Only spaces and tabs count as blanks.
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigits(std::string_view s) {
  // An empty text is not digits, and only ASCII 0 to 9 count.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const SourceLanguage* FindLanguage(std::string_view code) {
  for (const SourceLanguage& language : kSourceLanguages) {
    if (code == language.code) return &language;
  }
  return nullptr;
}

// Returns -1 for anything that is not a hexadecimal digit, which callers treat as a missing digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 sequence that starts with `lead`, which is well-formed.
std::size_t Utf8Length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  // Example: a lead byte 0xC3 is at least 0xC0 but below 0xE0, so its sequence is 2 bytes.
  return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

std::string CodePointName(char32_t c) {
  char name[16];
  // At least four uppercase hexadecimal digits, so 0x41 gives "U+0041".
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// Turns the part after the opening quote into catalogue bytes, or an error text.
// `text` runs to the end of the line; the closing quote must end it.
struct UnquotedText {
  std::string bytes;
  std::string error;
};

UnquotedText Unquote(std::string_view text) {
  UnquotedText result;
  // Plain characters are gathered and converted together. Escapes are appended after a flush, so
  // their bytes skip the conversion: \x80 yields the byte 0x80 whatever the code page holds there.
  std::string run;  // UTF-8 characters waiting to be converted
  const auto flushRun = [&]() -> bool {
    Utf8ToCp1252Failure failure;
    const std::optional<std::string> converted = Utf8ToCp1252(run, &failure);
    if (!converted) {
      if (failure.invalidUtf8) {
        result.error = "the text is not valid UTF-8";
      } else {
        // The failure offset points into run, so the offending character is cut from there by the
        // length of its UTF-8 sequence.
        const std::string character = run.substr(failure.offset, Utf8Length(run[failure.offset]));
        result.error = "\"" + character + "\" (" + CodePointName(failure.character) +
                       ") has no byte in the Windows ANSI code page";
      }
      return false;
    }
    result.bytes += *converted;
    run.clear();
    return true;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (!flushRun()) return result;
      // Only blanks may follow the closing quote; a trailing # comment is refused as well.
      if (!Trim(text.substr(i + 1)).empty()) result.error = "unexpected characters after the closing quote";
      // The length is checked once the whole text is known, escapes included.
      if (result.error.empty() && result.bytes.size() > kMaxTextBytes) {
        result.error = "the text is " + std::to_string(result.bytes.size()) + " bytes long; at most 65535 fit";
      }
      return result;
    }
    // Raw control bytes, tab included, are refused; the escapes stand for them.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      result.error = "a control character in the text (write \\n, \\r or \\t)";
      return result;
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    if (!flushRun()) return result;
    // A backslash at the very end reads as '\0' and falls to the unknown-escape error.
    const char escape = i + 1 < text.size() ? text[i + 1] : '\0';
    ++i;
    switch (escape) {
      case '"': result.bytes += '"'; break;
      case '\\': result.bytes += '\\'; break;
      case 'n': result.bytes += '\n'; break;
      case 'r': result.bytes += '\r'; break;
      case 't': result.bytes += '\t'; break;
      case 'x': {
        const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          result.error = "\\x needs two hexadecimal digits";
          return result;
        }
        // Example: "\x4A" gives 4 * 16 + 10 = 74.
        result.bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        result.error = "unknown escape (use \\\" \\\\ \\n \\r \\t or \\xHH)";
        return result;
    }
  }
  // Reached when the line ends without an unescaped quote.
  result.error = "the text has no closing quote";
  return result;
}

struct Block {
  MessageNumber number = 0;
  std::size_t line = 0;
  // Line numbers start at 1, so 0 can mean the language has not been seen.
  std::array<std::size_t, kSourceLanguages.size()> languageLines{};  // 0: not seen yet
};

class SourceParser {
 public:
  explicit SourceParser(std::string_view name) : name_(name) {}

  void ParseLine(std::string_view rawLine, std::size_t line) {
    const std::string_view text = Trim(rawLine);
    // Blank lines and lines starting with # are comments.
    if (text.empty() || text.front() == '#') return;
    // A line of digits alone opens a new block; any other line must be a language line.
    if (IsDigits(text)) {
      StartBlock(text, line);
    } else {
      ParseLanguageLine(text, line);
    }
  }

  ParsedCatalogueSource Finish() {
    EndBlock();
    ParsedCatalogueSource result;
    // The stable sort by line keeps errors of one line in the order found. Errors from EndBlock
    // carry the header's line, so they sort to where their block starts.
    std::stable_sort(errors_.begin(), errors_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& error : errors_) result.errors.push_back(std::move(error.second));
    // Texts are only handed out when there are no errors at all; they are then ordered by number
    // and then by language.
    if (result.errors.empty()) {
      std::sort(texts_.begin(), texts_.end(), [](const CatalogueText& a, const CatalogueText& b) {
        return a.number != b.number ? a.number < b.number : a.language < b.language;
      });
      result.texts = std::move(texts_);
    }
    return result;
  }

 private:
  void Error(std::size_t line, const std::string& what) {
    errors_.emplace_back(line, std::string(name_) + ":" + std::to_string(line) + ": " + what);
  }

  void StartBlock(std::string_view digits, std::size_t line) {
    EndBlock();
    // Leading zeros are dropped: "00042" gives 42, while "000" leaves nothing and is out of range.
    // At most five significant digits reach stoul, so the value cannot overflow.
    const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.empty() || significant.size() > 5 || std::stoul(std::string(significant)) > 65535) {
      Error(line, "message number " + std::string(digits) + " is out of range (1 to 65535)");
      skippingBlock_ = true;
      return;
    }
    const auto number = static_cast<MessageNumber>(std::stoul(std::string(significant)));
    if (const auto seen = firstLines_.find(number); seen != firstLines_.end()) {
      Error(line, "message " + std::to_string(number) + " appears twice (first at line " +
                      std::to_string(seen->second) + ")");
      // The duplicate's language lines are then skipped without further errors.
      skippingBlock_ = true;
      return;
    }
    // The first line is kept for the message about a later duplicate.
    firstLines_[number] = line;
    block_ = Block{number, line, {}};
    skippingBlock_ = false;
  }

  void EndBlock() {
    if (!block_) return;
    for (std::size_t i = 0; i < kSourceLanguages.size(); ++i) {
      if (block_->languageLines[i] == 0) {
        // A missing language is reported at the block's header line.
        Error(block_->line, "message " + std::to_string(block_->number) + " has no text in " +
                                kSourceLanguages[i].code + " (" + kSourceLanguages[i].name + ")");
      }
    }
    block_.reset();
  }

  void ParseLanguageLine(std::string_view text, std::size_t line) {
    const std::size_t colon = text.find(':');
    // The first non-blank character after the colon must be the opening quote.
    const std::size_t quote = colon == std::string_view::npos ? colon : text.find_first_not_of(" \t", colon + 1);
    if (colon == std::string_view::npos || quote == std::string_view::npos || text[quote] != '"') {
      Error(line, "expected a message number or a line like  en: \"text\"");
      return;
    }
    const std::string_view code = Trim(text.substr(0, colon));
    const SourceLanguage* language = FindLanguage(code);
    // The code is checked before the skip, so an unknown language is reported even under a wrong
    // header.
    if (!language) {
      Error(line, "unknown language \"" + std::string(code) + "\" (expected it, en, fr, de or es)");
      return;
    }
    if (skippingBlock_) return;  // under a wrong header, which has been reported
    if (!block_) {
      Error(line, "a language line needs a message number above it");
      return;
    }
    // Marked as seen before the text is unquoted, so a text with an error does not also raise a
    // missing-text error for that language.
    std::size_t& seenAt = block_->languageLines[language->number - 1];
    if (seenAt != 0) {
      Error(line, "message " + std::to_string(block_->number) + " has a second text in " + language->code +
                      " (first at line " + std::to_string(seenAt) + ")");
      return;
    }
    seenAt = line;
    UnquotedText unquoted = Unquote(text.substr(quote + 1));
    if (!unquoted.error.empty()) {
      Error(line, unquoted.error);
      return;
    }
    texts_.push_back({block_->number, language->number, std::move(unquoted.bytes)});
  }

  std::string_view name_;
  std::optional<Block> block_;
  bool skippingBlock_ = false;
  std::map<MessageNumber, std::size_t> firstLines_;
  std::vector<CatalogueText> texts_;
  std::vector<std::pair<std::size_t, std::string>> errors_;
};

}  // namespace

ParsedCatalogueSource ParseCatalogueSource(std::string_view source, std::string_view sourceName) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The byte order mark is dropped so that the first line parses as usual.
  if (source.starts_with(kByteOrderMark)) source.remove_prefix(kByteOrderMark.size());
  SourceParser parser(sourceName);
  std::size_t line = 1;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    std::string_view text = source.substr(0, end);
    // A carriage return before the newline is dropped, so CRLF files read like LF files.
    if (text.ends_with('\r')) text.remove_suffix(1);
    parser.ParseLine(text, line++);
    // With no newline left, the rest is the last line; a final newline does not start an extra
    // empty line.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
  }
  return parser.Finish();
}

std::string QuoteCatalogueText(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // These escapes are the ones Unquote reads, so the quoted text parses back to the same bytes.
    switch (c) {
      case '"': quoted += "\\\""; continue;
      case '\\': quoted += "\\\\"; continue;
      case '\n': quoted += "\\n"; continue;
      case '\r': quoted += "\\r"; continue;
      case '\t': quoted += "\\t"; continue;
      default: break;
    }
    // Each byte is converted to UTF-8 on its own.
    const std::string utf8 = Cp1252ToUtf8(std::string_view(&c, 1));
    // Control bytes and the bytes the code page leaves undefined keep their value
    // through an escape, so that any catalogue prints back to the same bytes.
    if (byte < 0x20 || byte == 0x7F || utf8 == "\xEF\xBF\xBD") {
      char escape[8];
      // Written in uppercase hex, which HexDigit reads back.
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
    } else {
      quoted += utf8;
    }
  }
  return quoted + "\"";
}

}  // namespace kv
