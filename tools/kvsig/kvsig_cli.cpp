/*
 * Dispatches the kvsig command line, where arguments[0] is the command: compile and dump are
 * handled here and import goes to the ClamAV importer. Compile and dump return 0 when done, 1 when
 * reading, compiling, writing or dumping failed, and 2 with the usage text on err for a malformed
 * command line.
 */
#include "tools/kvsig/kvsig_cli.h"

#include "tools/kvsig/clamav/import_command.h"
#include "tools/kvsig/signature_compiler.h"

#include "platform/files/whole_file.h"

namespace kv::sig {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const std::string kUsageText = std::string("usage: kvsig compile SOURCE... -o DIR\n"
                                           "       kvsig dump DIR\n") +
                               clamav::kImportUsage;

int Usage(std::ostream& err, const std::string& problem) {
  err << "kvsig: " << problem << "\n" << kUsageText;
  return kUsage;
}

int Compile(const std::vector<std::string>& arguments, std::ostream& err) {
  std::vector<std::string> sourcePaths;
  std::string outputFolder;
  // Starts at 1 to skip the command word; options and sources may come in any order.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "-o") {
      if (i + 1 == arguments.size()) return Usage(err, "-o needs a folder");
      if (!outputFolder.empty()) return Usage(err, "-o given twice");
      // The value after -o is taken as it is, even when it starts with '-'.
      outputFolder = arguments[++i];
      if (outputFolder.empty()) return Usage(err, "-o needs a folder");
    } else if (arguments[i].size() > 1 && arguments[i][0] == '-') {
      return Usage(err, "unknown option '" + arguments[i] + "'");
    } else {
      sourcePaths.push_back(arguments[i]);
    }
  }
  if (sourcePaths.empty()) return Usage(err, "no source files");
  if (outputFolder.empty()) return Usage(err, "no output folder (-o DIR)");

  std::vector<SourceText> sources;
  // Every source is read before compiling; the first unreadable one stops the run before anything
  // is written.
  for (const std::string& path : sourcePaths) {
    FileContents source = ReadWholeFile(path);
    if (source.Error) {
      err << "kvsig: cannot read " << path << ": " << source.Error.message() << "\n";
      return kFailed;
    }
    sources.push_back({path, std::move(source.Bytes)});
  }
  try {
    WriteDatabase(CompileSignatures(sources), outputFolder);
  } catch (const std::exception& error) {
    err << "kvsig: " << error.what() << "\n";
    return kFailed;
  }
  return kDone;
}

int Dump(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Exactly the command and one folder.
  if (arguments.size() != 2) return Usage(err, "dump takes one folder");
  try {
    out << DumpDatabase(arguments[1]);
  } catch (const std::exception& error) {
    err << "kvsig: " << error.what() << "\n";
    return kFailed;
  }
  return kDone;
}

}  // namespace

int RunKvsig(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return Usage(err, "no command");
  if (arguments[0] == "compile") return Compile(arguments, err);
  if (arguments[0] == "dump") return Dump(arguments, out, err);
  if (arguments[0] == "import") return clamav::RunImportCommand(arguments, out, err);
  // Help goes to out and counts as success, unlike a usage error.
  if (arguments[0] == "--help" || arguments[0] == "-h") {
    out << kUsageText << "\n" << clamav::kImportHelp;
    return kDone;
  }
  return Usage(err, "unknown command '" + arguments[0] + "'");
}

}  // namespace kv::sig
