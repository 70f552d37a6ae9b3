// Each body token to the exact bytes the matcher reads, and back.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/kvsig/kvsig_test_support.h"
#include "tools/kvsig/body_decoder.h"
#include "tools/kvsig/body_encoder.h"
#include "tools/kvsig/refusal.h"
#include "tools/kvsig/virus_name.h"

namespace kv::sig::testing {
namespace {

Body ParseBody(const std::string& text) {
  Body body;
  std::istringstream words(text);
  for (std::string word; words >> word;) body.push_back(ParseBodyToken(word));
  return body;
}

std::string Encode(const std::string& text) { return Hex(EncodeBody(ParseBody(text))); }

std::string Repeat(const std::string& hexByte, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += hexByte;
  return text;
}

struct EncodingCase {
  const char* body;
  const char* bytes;
};

// The first byte of an element signature is the index of its last byte.
const EncodingCase kEncodings[] = {
    {"4D5A90", "01 03 4D 5A 90"},                        // one literal: the plain form
    {"4D 5A90", "01 03 4D 5A 90"},                       // literals next to each other are one
    {"4d5a90", "01 03 4D 5A 90"},                        // hex in either case
    {"4D5A90 *2 5?", "07 03 4D 5A 90 CA 62 85"},         // the worked example of the format
    {"4D *1", "03 01 4D C9"},                            // skip: 200 + n
    {"4D *55", "03 01 4D FF"},
    {"4D *56", "04 01 4D FF C9"},                        // split at 55
    {"4D *110", "04 01 4D FF FF"},
    {"4D *2 *3", "03 01 4D CD"},                         // skips next to each other are one
    {"4D F?", "04 01 4D 62 8F"},                         // high nibble: bit 7 + value
    {"4D 0?", "04 01 4D 62 80"},
    {"4D ?5", "04 01 4D 62 05"},                         // low nibble: the value alone
    {"4D ?F", "04 01 4D 62 0F"},
    {"4D {2} 5A", "05 01 4D 65 01 5A"},                  // window search: 99 + n
    {"4D {100} 5A", "05 01 4D C7 01 5A"},
    {"4D {7} 3?", "05 01 4D 6A 62 83"},
    {"4D {3} ^ 5A", "07 01 4D 66 62 10 01 5A"},
    {"4D @program", "04 01 4D 62 40"},                   // mode check
    {"4D $<=0", "08 01 4D 62 20 03 00 00 00"},           // end distance, m = 3
    {"4D $<=4660", "08 01 4D 62 20 03 00 34 12"},
    {"4D $<=65535", "08 01 4D 62 20 03 00 FF FF"},
    {"4D ^ 5A", "06 01 4D 62 10 01 5A"},                 // header switch
    {"4D %decryptor", "07 01 4D 62 12 00 00 00"},        // built-in routine 0, no further bytes
    {"4D %cipher", "07 01 4D 62 12 00 01 00"},           // built-in routine 1
    {"@program 4D", "04 62 40 01 4D"},                   // entry bodies may start with anything
    {"?0", "02 62 00"},                                  // L = 2: never read as the plain form
    {"*3 4D", "03 CB 01 4D"},
};

TEST(Encoding, EachTokenGivesItsBytes) {
  for (const EncodingCase& c : kEncodings) EXPECT_EQ(Encode(c.body), c.bytes) << c.body;
}

// A literal run's length byte is its first byte; 98 would read as an escape.
TEST(Encoding, LongLiteralsSplitIntoRunsThatNeverStartWith98) {
  struct Split {
    std::size_t length;
    std::vector<std::size_t> runs;
  };
  const Split kSplits[] = {
      {97, {97}}, {98, {97, 1}}, {99, {99}}, {100, {100}}, {101, {100, 1}},
      {198, {100, 97, 1}}, {200, {100, 100}},
  };
  for (const Split& split : kSplits) {
    Bytes encoded = EncodeBody(ParseBody(Repeat("AB", split.length) + " 5?"));
    std::vector<std::size_t> runs;
    std::size_t at = 1;
    while (encoded.at(at) != 98) {
      runs.push_back(encoded[at]);
      at += encoded[at] + 1u;
    }
    EXPECT_EQ(runs, split.runs) << split.length;
    EXPECT_EQ(encoded[0], encoded.size() - 1) << split.length;
  }
}

TEST(Encoding, LengthLimits) {
  EXPECT_EQ(EncodeBody(ParseBody(Repeat("AB", 255))).size(), 257u);  // plain: 1, 255, bytes
  EXPECT_THROW(EncodeBody(ParseBody(Repeat("AB", 256))), Refusal);
  // 100 + 100 + 50 bytes: 253 bytes of elements, +2 for a nibble = 255
  EXPECT_EQ(EncodeBody(ParseBody(Repeat("AB", 250) + " 5?")).front(), 255);
  EXPECT_THROW(EncodeBody(ParseBody(Repeat("AB", 251) + " 5?")), Refusal);
}

// Decoding the encoding gives the body back, read the way the matcher reads it
// (which also shows that no flag is taken for another escape kind, not even
// right after a window search).
TEST(Encoding, DecodingGivesTheBodyBack) {
  const char* kBodies[] = {
      "4D5A90", "4D5A90 *2 5?", "4D *200 5A", "00 ?0 F? 0? ?F", "4D {2} 0? {5} ?F {100} 5A",
      "4D {9} ^ 5A", "4D @program $<=17 ^ 5A %decryptor 90", "4D %cipher", "?7 4D",
  };
  for (const char* text : kBodies) {
    Body body = NormaliseBody(ParseBody(text));
    Bytes image(8, 0);
    Bytes encoded = EncodeBody(body);
    image.insert(image.end(), encoded.begin(), encoded.end());
    image.push_back(0);
    Bytes name = ScrambleName("N");
    image.push_back(static_cast<std::uint8_t>(name.size()));
    image.insert(image.end(), name.begin(), name.end());
    DecodedSignature decoded = DecodeSignature(image, 8);
    EXPECT_EQ(FormatBody(decoded.body), FormatBody(body)) << text;
    EXPECT_EQ(decoded.name, "N");
  }
}

}  // namespace
}  // namespace kv::sig::testing
