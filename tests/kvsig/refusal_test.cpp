// What the compiler refuses, with the file, the line and the reason.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/kvsig/kvsig_test_support.h"

namespace kv::sig::testing {
namespace {

// One refusal to expect: the text given to Compile, the line the error must name, and a piece of
// the reason, which is matched with find so a fragment is enough.
struct RefusalCase {
  const char* source;
  int line;
  const char* reason;  // a part of the reason
};

const RefusalCase kRefusals[] = {
    // lines and names
    {"virus file x = 41", 1, "unknown keyword 'virus'"},
    {"program", 1, "missing classes"},
    {"program exe x 41", 1, "missing ' = '"},
    {"program exe x=41", 1, "missing ' = '"},
    {"program exe x =", 1, "empty body"},
    {"program disk x = 41", 1, "unknown class 'disk'"},
    {"program exe+ x = 41", 1, "unknown class ''"},
    {"program exe+file+exe x = 41", 1, "class 'exe' given twice"},
    {"program exe = 41", 1, "missing name"},
    {"program exe ;x = 41", 1, "may not start with ';'"},
    {"program exe }x = 41", 1, "may not start with ';' or '}'"},
    {"macro ;x = 41", 1, "may not start with ';'"},
    {"program exe a=b = 41", 1, "may not hold '='"},
    {"program exe caf\xC3\xA9 = 41", 1, "printable ASCII"},
    // tokens
    {"program exe x = 414", 1, "odd number of hex digits"},
    {"program exe x = 41G0", 1, "malformed token '41G0'"},
    {"program exe x = 41 ??", 1, "malformed nibble '?\?'"},
    {"program exe x = 41 G?", 1, "malformed nibble"},
    {"program exe x = 41 &", 1, "unknown token '&'"},
    {"program exe x = 41 @exe", 1, "unknown token '@exe'"},
    {"program exe x = 41 %encryptor", 1, "unknown token"},
    {"program exe x = 41 *0", 1, "skip out of range"},
    {"program exe x = 41 *x", 1, "malformed token '*x'"},
    {"program exe x = 41 *99999999999", 1, "skip out of range"},
    {"program exe x = 41 {1} 42", 1, "window search out of range"},
    {"program exe x = 41 {101} 42", 1, "window search out of range"},
    {"program exe x = 41 {} 42", 1, "malformed token '{}'"},
    {"program exe x = 41 $<=65536", 1, "end distance out of range"},
    {"program exe x = 41 $<=-1", 1, "malformed token"},
    {"macro x = 41 *2", 1, "malformed token '*2'"},
    // bodies
    {"program exe x = *2 41", 1, "must start with hex bytes"},
    {"program exe x = 4? 41", 1, "must start with hex bytes"},
    {"program exe x = {5} 41", 1, "must start with hex bytes"},
    {"entry exe x = @program", 1, "compares no byte"},
    {"entry exe x = *5 ^ $<=3", 1, "compares no byte"},
    {"program exe x = 41 {5}", 1, "window search must be followed"},
    {"program exe x = 41 {5} *2 42", 1, "window search must be followed"},
    {"program exe x = 41 {5} {5} 42", 1, "window search must be followed"},
    {"program exe x = 41 {5} @program", 1, "window search must be followed"},
    {"program exe x = 41 {5} $<=9", 1, "window search must be followed"},
    {"program exe x = 41 {5} %decryptor", 1, "window search must be followed"},
    {"program exe x = 41 %cipher 42", 1, "nothing may follow it"},
    {"program exe x = 41 *14026", 1, "skip of 14026 bytes out of range"},
    {"program exe x = 41 *14025", 1, "signature too long: 257 bytes"},
    // duplicates and conflicts, reported at the later line
    {"program exe x = 4142\n\nprogram exe+file y = 41 42", 3, "same signature as t.kvsig:1"},
    {"entry file x = 41 ?2\nentry file x = 41 ?2", 2, "same signature as t.kvsig:1"},
    {"macro a = 414243\nmacro b = 414243", 2, "duplicate of the macro signature at t.kvsig:1"},
    {"macro a = 414243\nmacro b = 4142", 2, "is a prefix of the one at t.kvsig:1"},
    {"macro a = 4142\n# comment\nmacro b = 41424344", 3, "starts with the whole one at t.kvsig:1"},
    {"macro a = 41\nmacro b = 4100\nmacro c = 41", 2, "starts with the whole one at t.kvsig:1"},
};

// Every case must throw CompileError. The expectations show that Compile names its single source
// t.kvsig.
TEST(Refusal, EachCaseNamesItsLineAndReason) {
  for (const RefusalCase& c : kRefusals) {
    try {
      Compile(c.source);
      // ADD_FAILURE rather than FAIL, so one accepted case does not stop the loop before the
      // remaining cases.
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const CompileError& error) {
      EXPECT_EQ(error.fileName(), "t.kvsig") << c.source;
      EXPECT_EQ(error.line(), c.line) << c.source;
      // On failure the full reason is printed next to the source, since the table holds only a
      // fragment of it.
      EXPECT_NE(error.reason().find(c.reason), std::string::npos) << c.source << " -> " << error.reason();
      // what() must be exactly "file:line: reason", built from the same reason() the line above
      // checked.
      EXPECT_EQ(std::string(error.what()), "t.kvsig:" + std::to_string(c.line) + ": " + error.reason());
    }
  }
}

// The same things are accepted where they are meant differently.
TEST(Refusal, NearMissesAreAccepted) {
  // Each text is a near twin of a refusal. Equal bodies conflict only within one class and one
  // list. A shared first byte is allowed when neither body is a prefix of the other. ';' and '}'
  // are refused only at the start of a name. A body made only of %cipher still counts as comparing
  // something.
  const char* kAccepted[] = {
      "program exe x = 4142\nprogram file y = 4142",      // same body, classes apart
      "program exe x = 4142\nentry exe y = 4142",         // same body, other list
      "macro a = 4142\nmacro b = 4143\nmacro c = 42",     // shared start, no prefix
      "program exe  a  b\tc  = 41  # blanks between words collapse; comment\r\n",
      "program exe x;y} = 41",                            // ";" and "}" inside a name
      "# only a comment\n\n   \n",
      "entry exe x = %cipher",
  };
  // The source is streamed so that a throw names the text that was refused.
  for (const char* source : kAccepted) EXPECT_NO_THROW(Compile(source)) << source;
}

// Builds "macro nK = <bytes>" lines, one per byte string.
std::string MacroLines(const std::vector<std::string>& hexes) {
  // Line i+1 holds hexes[i] under the name n<i>, so a line reported by RefusedLine maps straight
  // back to a vector index.
  std::string text;
  for (std::size_t i = 0; i < hexes.size(); ++i) text += "macro n" + std::to_string(i) + " = " + hexes[i] + "\n";
  return text;
}

// Repeats one hex byte as text, so count 198 of "41" gives 198 bytes, written as 396 digits.
std::string HexRepeat(const char* hexByte, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += hexByte;
  return text;
}

// Returns the line a refused source names, after checking that the reason contains the fragment.
// Returns 0 when the source is accepted; since lines start at 1, the caller's line check then
// fails as well.
int RefusedLine(const std::string& source, const std::string& reason) {
  try {
    Compile(source);
  } catch (const CompileError& error) {
    EXPECT_NE(error.reason().find(reason), std::string::npos) << error.reason();
    return error.line();
  }
  ADD_FAILURE() << "accepted";
  return 0;
}

// Each check pushes one 16-bit field just past its range and expects the refusal at the first line
// that crosses it.
TEST(Refusal, SixteenBitLimits) {
  // Matrix.DLL: each line takes 1 + 1 + 200 + 2 + 60 = 264 bytes after the
  // 8-byte header; the 249th line passes 65535.
  std::string programs;
  for (int i = 0; i < 260; ++i) {
    char first[8];
    // The first two bytes differ on every line, so no two bodies are equal or prefixes of one
    // another. Without this, a duplicate refusal would come before the size limit. Four digits
    // cover i up to 259.
    std::snprintf(first, sizeof first, "%04X", i);
    programs += "program exe " + std::string(60, 'v') + " = " + first + HexRepeat("41", 198) + "\n";
  }
  EXPECT_EQ(RefusedLine(programs, "Matrix.DLL would pass 65535 bytes"), 249);

  // tbl02.nam: 260 names of 255 characters, 256 bytes each; the 257th would start at 65536.
  std::string names;
  for (int i = 0; i < 260; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", i);
    // Each name is four digits (1000 to 1259) plus 251 'n', 255 characters, so 256 × 256 = 65536
    // bytes fill the first 256 names. The %04X body keeps the bodies distinct.
    names += "macro " + std::to_string(1000 + i) + std::string(251, 'n') + " = " + hex + "\n";
  }
  EXPECT_EQ(RefusedLine(names, "tbl02.nam: name offset past 65535"), 257);

  // A branch offset: the second child lies past 65535 bytes of the first.
  EXPECT_EQ(RefusedLine(MacroLines({"4101" + HexRepeat("00", 70000), "4102"}), "offset past 65535"), 2);
  // A root of tbl02.dir past 65534.
  EXPECT_EQ(RefusedLine(MacroLines({"41" + HexRepeat("00", 70000), "42"}), "root past offset 65534"), 2);
  // A long signature is runs only and needs no offset.
  EXPECT_NO_THROW(Compile(MacroLines({"41" + HexRepeat("00", 70000)})));
}

// Macros 4100 through 41FE share the byte 41, so the node after it branches on 255 second bytes.
TEST(Refusal, BranchOfMoreThan254Keys) {
  std::vector<std::string> hexes;
  for (int key = 0; key < 255; ++key) {
    char hex[8];
    // key runs from 0 to 254, giving "4100" through "41FE".
    std::snprintf(hex, sizeof hex, "41%02X", key);
    hexes.push_back(hex);
  }
  EXPECT_NO_THROW(Compile(MacroLines({hexes.begin(), hexes.end() - 1})));
  EXPECT_EQ(RefusedLine(MacroLines(hexes), "branch of 255 keys, at most 254"), 1);
}

TEST(Refusal, SecondSourceNamesItsOwnFile) {
  try {
    CompileSignatures({{"a.kvsig", "program exe x = 41\n"}, {"b.kvsig", "\nprogram exe x = 41\n"}});
    ADD_FAILURE() << "accepted";
  } catch (const CompileError& error) {
    EXPECT_STREQ(error.what(), "b.kvsig:2: same signature as a.kvsig:1");
  }
}

}  // namespace
}  // namespace kv::sig::testing
