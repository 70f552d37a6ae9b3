// Writes the seed corpus of thunar_actions_fuzzer: uca.xml files as Thunar
// writes them, with and without an earlier action of ours, and some that are
// not Thunar's at all.
//
//   thunar_actions_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"

// Takes exactly one argument, the corpus folder, and writes each named text below into it as one
// seed.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  // The XML declaration that precedes the root in the seeds shaped like Thunar's own files.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // A default action laid out as Thunar writes it: tab-indented, with empty elements and
  // self-closing flags.
  const std::string terminal =
      "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
      "\t<submenu></submenu>\n\t<unique-id>1593001001001-1</unique-id>\n"
      "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
      "\t<description>Example for a custom action</description>\n\t<range></range>\n"
      "\t<patterns>*</patterns>\n\t<startup-notify/>\n\t<directories/>\n</action>\n";
  // An earlier action of ours, told apart by its unique-id and pointing at an old program path.
  const std::string ours =
      "<action>\n\t<name>Scan with Karvelon</name>\n\t<unique-id>karvelon-scan-with-karvelon</unique-id>\n"
      "\t<command>'/old/karvelon' -- %F</command>\n\t<patterns>*</patterns>\n</action>\n";
  // The first three seeds differ only in whether and where our action appears, and the third ends
  // without a final newline. The rest test the parser itself: an empty root, comments with CDATA
  // holding a literal '<', a DTD entity, another root, unclosed tags and empty input.
  kv::fuzz::WriteSeeds(argv[1], {
      {"thunar-default", head + "<actions>\n" + terminal + "</actions>\n"},
      {"with-ours", head + "<actions>\n" + ours + terminal + "</actions>\n"},
      {"ours-twice-last", head + "<actions>\n" + terminal + ours + ours + "</actions>"},
      {"empty-actions", "<actions/>"},
      {"comments-and-cdata", head + "<!-- mine -->\n<actions><!-- keep -->\n<action><name><![CDATA[a<b]]></name>"
                                    "</action>  \n</actions>\n"},
      {"entities", "<!DOCTYPE actions [<!ENTITY e \"x\">]>\n<actions>&e;</actions>\n"},
      {"other-root", head + "<menu/>\n"},
      {"broken", "<actions><action>"},
      {"empty", ""},
  });
  return 0;
}
