#pragma once
// The package script "PACKAGE" of a setup folder: which file of which archive
// goes where, the menu group and its entries. One instruction per line
// (Windows ANSI text; CR, LF or CR LF end a line):
//
//   #Insert DISK2 ...        optional prompt line before an archive line
//   karvelon.zip             archive line: a ZIP archive in the setup folder
//   karvelon                 target line: the name its first member gets
//   ...                      more prompt/archive/target lines
//   -                        end of the files (where an archive line would be)
//   Karvelon                 the menu group
//   karvelon,Karvelon antivirus   entries: file name, first comma, title
//   -                        end of the entries (or the end of the script)
//
// The whole script is read and checked before anything is installed, so a
// script that is cut short or names a file outside the destination is
// refused before a single file is written: a target or entry file name must
// be a plain name in the destination folder (no "/", no "..", no control
// characters, not empty).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr const char* kPackageScriptName = "PACKAGE";

struct PackageFileEntry {
  // The prompt line read just before the archive line, with its "#".
  std::optional<std::string> Prompt;
  std::string Archive;  // file name in the setup folder
  std::string Target;   // file name in the destination folder
};

struct PackageItem {
  std::string FileName;  // relative to the destination folder
  std::string Title;     // everything after the first comma
};

struct PackageScript {
  std::vector<std::string> Lines;  // every line of the script, as UTF-8
  std::vector<PackageFileEntry> Files;
  // A prompt line just before the "-" that ends the files: it is still shown.
  std::optional<std::string> PromptBeforeEnd;
  std::string Group;
  std::vector<PackageItem> Items;
};

struct PackageScriptRead {
  enum class Outcome { Read, NotFound, Malformed };
  Outcome Result = Outcome::NotFound;
  PackageScript Script;  // when Read
  std::string Problem;   // when Malformed: what is wrong, for a message box
};

// The text shown for a prompt line: the line with its first character
// replaced by a blank.
std::string PromptText(std::string_view promptLine);

// True when `name` is a plain file name that stays in the folder it is
// joined to.
bool IsPlainFileName(std::string_view name);

// Checks and splits the script text (Windows ANSI bytes).
PackageScriptRead ParsePackageScript(std::string_view text);

// Reads and parses the file; a file that cannot be read is NotFound.
PackageScriptRead ReadPackageScript(const std::string& path);

}  // namespace kv
