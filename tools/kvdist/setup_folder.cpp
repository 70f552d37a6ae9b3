/*
 * Builds a setup folder in a fixed order: one archive per listed file, then the plain copies, then
 * the PACKAGE script, which is written only after the installer's parser accepts it.
 * PackageScriptText makes that script from the same plan, so the archive names it lists match the
 * ones written.
 */
#include "tools/kvdist/setup_folder.h"

#include <filesystem>
#include <set>

#include "platform/files/whole_file.h"
#include "setup/script/package_script.h"
#include "tools/kvdist/single_member_zip.h"

namespace kv {

namespace {

// Only the last path component names the archive and its member, so the source folder never shows
// in the setup folder.
std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string PackageScriptText(const SetupFolderPlan& plan) {
  std::string text;
  // The second half starts at half the count, rounded up. With 5 files the prompt comes before the
  // fourth, and with 4 files before the third. With one file or none, no index reaches it and no
  // prompt line appears.
  const std::size_t secondHalf = plan.Files.size() >= 2 ? (plan.Files.size() + 1) / 2 : plan.Files.size();
  for (std::size_t i = 0; i < plan.Files.size(); ++i) {
    const std::string name = BaseName(plan.Files[i]);
    if (i == secondHalf && !plan.Prompt.empty()) text += "#" + plan.Prompt + "\n";
    // Two lines per file: the archive name, then the member it holds.
    text += name + ".zip\n" + name + "\n";
  }
  text += "-\n" + plan.Group + "\n";
  for (const std::string& item : plan.Items) text += item + "\n";
  text += "-\n";
  return text;
}

std::error_code MakeSetupFolder(const std::string& folder, const SetupFolderPlan& plan, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    problem = folder;
    return error;
  }
  const std::filesystem::path out(folder);

  std::set<std::string> names;
  for (const std::string& file : plan.Files) {
    const std::string name = BaseName(file);
    // Names are compared by base name, since two paths ending in the same name would write the
    // same archive.
    if (!IsPlainFileName(name) || !names.insert(name).second) {
      problem = file + " (a file of this name is listed twice, or the name is not a plain file name)";
      return std::make_error_code(std::errc::invalid_argument);
    }
    if ((error = WriteSingleMemberZip((out / (name + ".zip")).string(), name, file))) {
      problem = file;
      return error;
    }
  }
  for (const std::string& file : plan.Copies) {
    std::filesystem::copy_file(file, out / BaseName(file), std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      problem = file;
      return error;
    }
  }

  // The script is checked with the installer's own reader before it is
  // written, so a setup folder that the installer would refuse is never made.
  const std::string script = PackageScriptText(plan);
  const PackageScriptRead read = ParsePackageScript(script);
  // Archives and copies written above stay in the folder when the script is refused.
  if (read.Result != PackageScriptRead::Outcome::Read) {
    problem = "PACKAGE: " + read.Problem;
    return std::make_error_code(std::errc::invalid_argument);
  }
  const WriteStatus written = ReplaceWholeFile((out / kPackageScriptName).string(), script);
  if (!written.Ok()) problem = written.Path;
  return written.Error;
}

}  // namespace kv
