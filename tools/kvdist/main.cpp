// kvdist: makes the setup folder of an installation.
//   kvdist OUTDIR [--group NAME] [--item FILE,TITLE]... [--prompt TEXT]
//          [--copy FILE]... -- FILE...
// Each FILE becomes OUTDIR/<name>.zip; --copy files (the installer and its
// catalogue) are copied as they are; OUTDIR/PACKAGE lists the archives, a
// prompt line before the second half, the group and the entries.
// Exit status: 0 done, 1 a file could not be read or written, 2 wrong usage.

#include <iostream>
#include <string>

#include "tools/kvdist/setup_folder.h"

namespace {

int Usage() {
  std::cerr << "usage: kvdist OUTDIR [--group NAME] [--item FILE,TITLE]... [--prompt TEXT] [--copy FILE]... -- FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string folder = argv[1];
  kv::SetupFolderPlan plan;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (option == "--group")
      plan.Group = value;
    else if (option == "--item")
      plan.Items.push_back(value);
    else if (option == "--prompt")
      plan.Prompt = value;
    else if (option == "--copy")
      plan.Copies.push_back(value);
    else
      return Usage();
  }
  for (; i < argc; ++i) plan.Files.push_back(argv[i]);
  if (plan.Files.empty()) return Usage();

  std::string problem;
  if (const std::error_code error = kv::MakeSetupFolder(folder, plan, problem)) {
    std::cerr << "kvdist: " << problem << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
