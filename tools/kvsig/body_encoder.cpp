#include "tools/kvsig/body_encoder.h"

#include "tools/kvsig/database_format.h"
#include "tools/kvsig/refusal.h"

#include <algorithm>

namespace kv::sig {
namespace {

using namespace format;
using Bytes = std::vector<std::uint8_t>;

bool Compares(TokenKind kind) {
  return kind == TokenKind::Literal || kind == TokenKind::HighNibble ||
         kind == TokenKind::LowNibble || kind == TokenKind::Decryptor ||
         kind == TokenKind::Cipher;
}

// Only elements whose meaning as a searched element is settled may follow a
// window search: a literal, a nibble compare, a header switch. Whether a
// failing mode check, end distance or routine ends the search or moves on to
// the next try is up to the matcher, so a signature must not depend on it.
bool Searchable(TokenKind kind) {
  return kind == TokenKind::Literal || kind == TokenKind::HighNibble ||
         kind == TokenKind::LowNibble || kind == TokenKind::HeaderSwitch;
}

// Runs of at most 100 bytes; a run of 98 would read as an escape, so it
// becomes 97 + the rest.
void AppendLiteral(std::vector<Bytes>& elements, const Bytes& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t run = std::min(kMaxLiteralRun, bytes.size() - at);
    if (run == kEscape) run = kEscape - 1;
    Bytes element{static_cast<std::uint8_t>(run)};
    element.insert(element.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + run));
    elements.push_back(std::move(element));
    at += run;
  }
}

void AppendSkip(std::vector<Bytes>& elements, unsigned count) {
  if (count > kMaxSkip * kMaxSignatureLength) {
    throw Refusal("skip of " + std::to_string(count) + " bytes out of range");
  }
  while (count > 0) {
    unsigned step = std::min(count, kMaxSkip);
    elements.push_back({static_cast<std::uint8_t>(kSkipBase + step)});
    count -= step;
  }
}

Bytes Escape(std::uint8_t flag) { return {kEscape, flag}; }

Bytes Routine(unsigned number) {
  Bytes element = Escape(kFlagSwitchOrRoutine | kRoutineBuiltIn);
  element.push_back(0);  // no further bytes
  AppendWord(element, number);
  return element;
}

void AppendToken(std::vector<Bytes>& elements, const BodyToken& token) {
  switch (token.kind) {
    case TokenKind::Literal: AppendLiteral(elements, token.bytes); break;
    case TokenKind::Skip: AppendSkip(elements, token.value); break;
    case TokenKind::WindowSearch:
      elements.push_back({static_cast<std::uint8_t>(kWindowSearchBase + token.value)});
      break;
    // Nibble flags keep bits 4, 5 and 6 clear, so they never read as one of
    // the other escape kinds, not even after a window search.
    case TokenKind::HighNibble:
      elements.push_back(Escape(static_cast<std::uint8_t>(kFlagHighNibble | token.value)));
      break;
    case TokenKind::LowNibble:
      elements.push_back(Escape(static_cast<std::uint8_t>(token.value)));
      break;
    case TokenKind::ModeCheck: elements.push_back(Escape(kFlagModeCheck)); break;
    case TokenKind::EndDistance: {
      Bytes element = Escape(kFlagEndDistance);
      element.push_back(kEndDistanceLength);
      element.push_back(0);  // not read
      AppendWord(element, token.value);
      elements.push_back(std::move(element));
      break;
    }
    case TokenKind::HeaderSwitch: elements.push_back(Escape(kFlagHeaderSwitch)); break;
    case TokenKind::Decryptor: elements.push_back(Routine(kRoutineDecryptor)); break;
    case TokenKind::Cipher: elements.push_back(Routine(kRoutineCipher)); break;
  }
}

}  // namespace

void CheckBodyOrder(const Body& body) {
  if (body.empty()) throw Refusal("empty body");
  if (std::none_of(body.begin(), body.end(), [](const BodyToken& t) { return Compares(t.kind); })) {
    throw Refusal("the body compares no byte, it would match everything");
  }
  for (std::size_t i = 0; i < body.size(); ++i) {
    TokenKind kind = body[i].kind;
    if (kind == TokenKind::WindowSearch &&
        (i + 1 == body.size() || !Searchable(body[i + 1].kind))) {
      throw Refusal("a window search must be followed by hex bytes, a nibble or ^");
    }
    if (kind == TokenKind::Cipher && i + 1 != body.size()) {
      throw Refusal("%cipher ends the match: nothing may follow it");
    }
  }
}

std::vector<std::uint8_t> EncodeBody(const Body& source) {
  Body body = NormaliseBody(source);
  CheckBodyOrder(body);

  if (body.size() == 1 && body[0].kind == TokenKind::Literal &&
      body[0].bytes.size() <= kMaxSignatureLength) {
    Bytes signature{kPlainForm, static_cast<std::uint8_t>(body[0].bytes.size())};
    signature.insert(signature.end(), body[0].bytes.begin(), body[0].bytes.end());
    return signature;
  }

  std::vector<Bytes> elements;
  for (const BodyToken& token : body) AppendToken(elements, token);
  std::size_t length = 0;
  for (const Bytes& element : elements) length += element.size();
  if (length > kMaxSignatureLength) {
    throw Refusal("signature too long: " + std::to_string(length) +
                  " bytes encoded, at most " + std::to_string(kMaxSignatureLength));
  }
  // L = 1 would read as the plain form. Every body that compares something
  // encodes to more than one byte, so this cannot happen; keep it refused.
  if (length < 2) throw Refusal("signature too short to encode");

  Bytes signature{static_cast<std::uint8_t>(length)};
  for (const Bytes& element : elements) signature.insert(signature.end(), element.begin(), element.end());
  return signature;
}

}  // namespace kv::sig
