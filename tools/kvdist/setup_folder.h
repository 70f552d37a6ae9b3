#pragma once
// A setup folder: what the installer reads from the folder it is started
// from. Each installed file becomes a ZIP archive of its own, "<name>.zip"
// holding the member <name>; the package script PACKAGE lists them in the
// given order, with a prompt line before the second half (the files of the
// second diskette), then the menu group and its entries.

#include <string>
#include <system_error>
#include <vector>

namespace kv {

struct SetupFolderPlan {
  std::vector<std::string> Files;   // the files to install, by path
  std::string Group = "Karvelon";   // the menu group
  std::vector<std::string> Items;   // entry lines: file name, a comma, the title
  std::string Prompt;               // prompt text (without "#"); empty: no prompt line
  std::vector<std::string> Copies;  // files copied into the folder as they are
};

// The text of PACKAGE for `plan` (lines end with "\n").
std::string PackageScriptText(const SetupFolderPlan& plan);

// Fills `folder` (created when missing). On failure `problem` says which
// file and why.
std::error_code MakeSetupFolder(const std::string& folder, const SetupFolderPlan& plan, std::string& problem);

}  // namespace kv
