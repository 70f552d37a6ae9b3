/*
 * Turns signature source text into SourceSignatures, one for each line that holds tokens.
 * ParseSource cuts the text into lines, strips a trailing CR and everything from '#', splits on
 * blanks and tabs, and hands the tokens to ParseLine. ParseLine reads the keyword, the classes on
 * program and entry lines, the name up to '=' and the body. A Refusal from any step becomes a
 * CompileError with the file name and line number. ParseClasses and FormatClasses convert between
 * class masks and '+'-joined names.
 */
#include "tools/kvsig/source_parser.h"

#include "tools/kvsig/database_format.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/virus_name.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kv::sig {
namespace {

struct ClassName {
  std::uint8_t bit;
  const char* name;
};

// FormatClasses prints in this order, so 'sector+exe' comes back as 'exe+sector'.
constexpr std::array<ClassName, 3> kClassNames{{
    {format::kClassExe, "exe"},
    {format::kClassFile, "file"},
    {format::kClassSector, "sector"},
}};

// Runs of blanks or tabs separate tokens and never produce an empty one; a line of only blanks
// yields none.
std::vector<std::string> SplitBlanks(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > at) tokens.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return tokens;
}

SourceSignature ParseLine(const std::vector<std::string>& tokens) {
  SourceSignature signature;
  const std::string& keyword = tokens[0];
  std::size_t at = 1;
  // Only program and entry lines carry a class token; a macro line goes straight to its name.
  if (keyword == "program" || keyword == "entry") {
    signature.kind = keyword == "program" ? SignatureKind::Program : SignatureKind::Entry;
    if (tokens.size() < 2) throw Refusal("missing classes");
    signature.classMask = ParseClasses(tokens[1]);
    at = 2;
  } else if (keyword == "macro") {
    signature.kind = SignatureKind::Macro;
  } else {
    throw Refusal("unknown keyword '" + keyword + "' (program, entry or macro)");
  }

  // The first '=' token ends the name; any later '=' is read as a body token.
  auto equals = std::find(tokens.begin() + static_cast<std::ptrdiff_t>(at), tokens.end(), "=");
  if (equals == tokens.end()) throw Refusal("missing ' = ' between the name and the signature");
  // Name words are joined with single blanks, so tabs or repeated blanks inside a name are not
  // kept.
  for (auto word = tokens.begin() + static_cast<std::ptrdiff_t>(at); word != equals; ++word) {
    if (!signature.name.empty()) signature.name += ' ';
    signature.name += *word;
  }
  if (std::string problem = NameProblem(signature.name); !problem.empty()) throw Refusal(problem);

  if (equals + 1 == tokens.end()) throw Refusal("empty body");
  for (auto token = equals + 1; token != tokens.end(); ++token) {
    // A macro body is only hex bytes, joined across tokens: '4D 5A90' gives the same three bytes
    // as '4D5A90'.
    if (signature.kind == SignatureKind::Macro) {
      std::vector<std::uint8_t> bytes = ParseHexBytes(*token);
      signature.macro.insert(signature.macro.end(), bytes.begin(), bytes.end());
    } else {
      signature.body.push_back(ParseBodyToken(*token));
    }
  }
  return signature;
}

}  // namespace

std::uint8_t ParseClasses(const std::string& text) {
  std::uint8_t mask = 0;
  std::size_t at = 0;
  while (true) {
    // An empty part, as in 'exe+' or an empty class token, matches no name and is refused as
    // unknown.
    std::size_t plus = text.find('+', at);
    std::string part = text.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    auto known = std::find_if(kClassNames.begin(), kClassNames.end(),
                              [&](const ClassName& c) { return part == c.name; });
    if (known == kClassNames.end()) {
      throw Refusal("unknown class '" + part + "' (exe, file, sector joined with +)");
    }
    // A repeat such as 'exe+exe' is refused.
    if (mask & known->bit) throw Refusal("class '" + part + "' given twice");
    mask |= known->bit;
    if (plus == std::string::npos) return mask;
    at = plus + 1;
  }
}

std::string FormatClasses(std::uint8_t mask) {
  std::string text;
  for (const ClassName& c : kClassNames) {
    if (!(mask & c.bit)) continue;
    if (!text.empty()) text += '+';
    text += c.name;
  }
  return text;
}

std::vector<SourceSignature> ParseSource(const SourceText& source) {
  std::vector<SourceSignature> signatures;
  std::string_view text = source.text;
  int lineNumber = 0;
  // Line numbers count from 1 and include blank and comment lines; a last line without a newline
  // is still read.
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // CRLF line endings are read like LF.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // A '#' starts a comment anywhere on the line, even after the body.
    line = line.substr(0, line.find('#'));

    std::vector<std::string> tokens = SplitBlanks(line);
    if (tokens.empty()) continue;
    try {
      SourceSignature signature = ParseLine(tokens);
      signature.fileName = source.fileName;
      signature.line = lineNumber;
      signatures.push_back(std::move(signature));
    } catch (const Refusal& refusal) {
      // Parsing stops at the first refused line.
      throw CompileError(source.fileName, lineNumber, refusal.what());
    }
  }
  return signatures;
}

}  // namespace kv::sig
