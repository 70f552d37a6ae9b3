/*
 * Walks one signature in the restored image the way the matcher reads it, and turns it back into
 * body tokens and the name the scanner reports. DecodeSignature uses the first byte to choose
 * between the plain form and the element form. It reads elements through Escape and Literal, then
 * normalises the tokens and passes them to the encoder's own CheckBodyOrder. A decoded body is
 * therefore one the encoder would accept. Every byte is read through ImageReader, so a read past
 * the image and every refusal are reported with the signature's offset.
 */
#include "tools/kvsig/body_decoder.h"

#include "tools/kvsig/body_encoder.h"
#include "tools/kvsig/database_format.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/virus_name.h"

namespace kv::sig {
namespace {

using namespace format;

class ImageReader {
 public:
  // Holds a reference to the image, so the image must outlive the reader; signature is used only
  // to prefix failure messages.
  ImageReader(const std::vector<std::uint8_t>& image, std::size_t signature)
      : image_(image), signature_(signature) {}

  std::uint8_t Byte(std::size_t at) const {
    if (at >= image_.size()) Fail("runs past the end of the image");
    return image_[at];
  }
  // Little-endian, low byte first, and both bytes are bounds-checked.
  unsigned Word(std::size_t at) const { return Byte(at) | (Byte(at + 1) << 8); }
  std::vector<std::uint8_t> Bytes(std::size_t at, std::size_t count) const {
    if (count == 0) return {};
    // Reading the last byte checks the whole range before the iterators are formed.
    Byte(at + count - 1);
    return {image_.begin() + static_cast<std::ptrdiff_t>(at),
            image_.begin() + static_cast<std::ptrdiff_t>(at + count)};
  }
  [[noreturn]] void Fail(const std::string& reason) const {
    throw Refusal("signature at offset " + std::to_string(signature_) + ": " + reason);
  }

 private:
  const std::vector<std::uint8_t>& image_;
  std::size_t signature_;
};

BodyToken Token(TokenKind kind, unsigned value = 0) {
  BodyToken token;
  token.kind = kind;
  token.value = value;
  return token;
}

BodyToken Literal(const ImageReader& reader, std::size_t at, std::size_t length) {
  if (length == 0) reader.Fail("literal run of 0 bytes (never matches)");
  BodyToken token;
  token.kind = TokenKind::Literal;
  token.bytes = reader.Bytes(at, length);
  return token;
}

// The escape at s; returns its token and sets length to the element's size.
BodyToken Escape(const ImageReader& reader, std::size_t s, bool afterWindowSearch,
                 std::size_t& length) {
  const std::uint8_t flag = reader.Byte(s + 1);
  length = 2;
  // After a window search, any flag with bit 0x40 set reads as a mode check.
  if (flag == kFlagModeCheck || (afterWindowSearch && (flag & 0x40))) {
    return Token(TokenKind::ModeCheck);
  }
  if (flag & kFlagEndDistance) {
    // The byte after the flag counts the bytes that follow the first three; the word sits at s +
    // 4, after a byte that is not read.
    length = reader.Byte(s + 2) + 3u;
    return Token(TokenKind::EndDistance, reader.Word(s + 4));
  }
  if (flag & kFlagSwitchOrRoutine) {
    switch (flag & 0x0F) {
      case kRoutineBuiltIn: {
        // A routine element is the escape, the flag, a count byte, a two-byte routine number, then
        // count further bytes. With a count of 0 the element is 5 bytes long and the number is
        // read at s + 3.
        length = reader.Byte(s + 2) + 5u;
        // Touches the element's last byte, so a count that reaches past the image fails here even
        // though those bytes are never used.
        reader.Byte(s + length - 1);
        unsigned routine = reader.Word(s + 3);
        if (routine == kRoutineDecryptor) return Token(TokenKind::Decryptor);
        if (routine == kRoutineCipher) return Token(TokenKind::Cipher);
        reader.Fail("unknown built-in routine " + std::to_string(routine));
      }
      case kRoutineEmbedded: reader.Fail("an embedded routine has no source form");
      default: return Token(TokenKind::HeaderSwitch);
    }
  }
  return Token(flag & kFlagHighNibble ? TokenKind::HighNibble : TokenKind::LowNibble, flag & 0x0F);
}

}  // namespace

DecodedSignature DecodeSignature(const std::vector<std::uint8_t>& image, std::size_t offset) {
  ImageReader reader(image, offset);
  DecodedSignature decoded;
  std::size_t nameRecord = 0;
  const std::uint8_t first = reader.Byte(offset);
  if (first == kPlainForm) {
    const std::uint8_t n = reader.Byte(offset + 1);
    decoded.body.push_back(Literal(reader, offset + 2, n));
    nameRecord = offset + 2 + n;
  } else {
    if (first == 0) reader.Fail("no elements (matches everything)");
    std::size_t at = 1;
    bool afterWindowSearch = false;
    // Example: L = 3 holding one run of two bytes reads e = 2 at index 1, giving length 3. at
    // becomes 4, the loop stops, and the name record starts at offset + 4.
    while (at <= first) {
      const std::size_t s = offset + at;
      const std::uint8_t e = reader.Byte(s);
      std::size_t length = 1;
      if (e == kEscape) {
        decoded.body.push_back(Escape(reader, s, afterWindowSearch, length));
      } else if (afterWindowSearch || e <= kMaxLiteralRun) {
        // After a window search any first byte but 98 is the length of a run.
        decoded.body.push_back(Literal(reader, s + 1, e));
        length = e + 1u;
      } else if (e < kSkipBase) {
        // Bytes between the literal limit and kSkipBase are window searches, and the rest are
        // skips; each keeps its distance from its base as the value.
        decoded.body.push_back(Token(TokenKind::WindowSearch, e - kWindowSearchBase));
      } else {
        decoded.body.push_back(Token(TokenKind::Skip, e - kSkipBase));
      }
      afterWindowSearch = decoded.body.back().kind == TokenKind::WindowSearch;
      at += length;
    }
    if (afterWindowSearch) reader.Fail("ends with a window search");
    nameRecord = offset + at;
  }
  // Normalising first means the emptiness and order checks see the same tokens the encoder would
  // check.
  decoded.body = NormaliseBody(decoded.body);
  if (decoded.body.empty()) reader.Fail("no elements (matches everything)");
  try {
    CheckBodyOrder(decoded.body);
  } catch (const Refusal& refusal) {
    // Rethrown through the reader so the message carries the signature's offset.
    reader.Fail(refusal.what());
  }

  // The byte at nameRecord itself is not read; the next byte is the name length, and the scrambled
  // name follows it.
  const std::uint8_t n = reader.Byte(nameRecord + 1);
  std::string name = UnscrambleName(reader.Bytes(nameRecord + 2, n));
  if (!name.empty() && (name.front() == ';' || name.front() == '}')) name.erase(0, 1);
  if (std::string problem = NameProblem(name); !problem.empty()) {
    reader.Fail("name '" + name + "': " + problem);
  }
  decoded.name = std::move(name);
  return decoded;
}

}  // namespace kv::sig
