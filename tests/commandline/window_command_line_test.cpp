/*
 * ParseWindowCommandLine takes the window's arguments and a working folder and returns an action
 * (Window, Help or UsageError) with absolute, normalised paths. Each case fixes the action, the
 * exact path list, and whether an error text is set. Relative paths are joined to the working
 * folder, so with "/home/u" the argument "../u2/./a" becomes "/home/u2/a" and trailing or doubled
 * slashes are dropped.
 */
#include <gtest/gtest.h>

#include "session/commandline/window_command_line.h"

namespace kv {
namespace {

using Action = WindowCommandLine::Action;

TEST(WindowCommandLineTest, PathsAndOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Action what;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"no arguments: the window alone", {}, Action::Window, {}},
      {"absolute, relative, dotted and slashed",
       {"/etc/passwd", "Downloads/", "../u2/./a", "/x//y/"},
       Action::Window,
       {"/etc/passwd", "/home/u/Downloads", "/home/u2/a", "/x/y"}},
      {"blanks and a line break are parts of a name", {"two words", "line\nbreak"}, Action::Window,
       {"/home/u/two words", "/home/u/line\nbreak"}},
      {"'--' ends the options", {"--", "-x", "--help", "--"}, Action::Window,
       {"/home/u/-x", "/home/u/--help", "/home/u/--"}},
      {"a lone '-' is a path", {"-"}, Action::Window, {"/home/u/-"}},
      {"the root stays", {"/"}, Action::Window, {"/"}},
      {"--help wins over paths", {"a", "--help"}, Action::Help, {}},
      {"-h", {"-h"}, Action::Help, {}},
      {"an unknown option", {"-x"}, Action::UsageError, {}},
      {"Qt's options are not ours", {"-style", "fusion"}, Action::UsageError, {}},
      {"an empty path", {"a", ""}, Action::UsageError, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowCommandLine parsed = ParseWindowCommandLine(c.arguments, "/home/u");
    EXPECT_EQ(parsed.What, c.what);
    EXPECT_EQ(parsed.Paths, c.paths);
    // An error text is set exactly when the action is UsageError.
    EXPECT_EQ(parsed.Error.empty(), c.what != Action::UsageError);
  }
}

// With an empty working folder, absolute paths still pass. A relative one makes the whole line a
// usage error whose text quotes it.
TEST(WindowCommandLineTest, WithoutAWorkingFolderOnlyAbsolutePathsAreTaken) {
  EXPECT_EQ(ParseWindowCommandLine({"/a"}, "").Paths, std::vector<std::string>{"/a"});
  const WindowCommandLine relative = ParseWindowCommandLine({"/a", "b"}, "");
  EXPECT_EQ(relative.What, Action::UsageError);
  EXPECT_NE(relative.Error.find("'b'"), std::string::npos) << relative.Error;
}

}  // namespace
}  // namespace kv
