#pragma once
// The file scanner: decides what kind of file a path is and scans it as a
// program (head, entry point, tail), a ZIP archive (members decoded into the
// matcher, or extracted and scanned again when they are archives or
// documents), or an office document (the macro check).

#include <optional>
#include <string>

#include "scan/context/scan_context.h"

namespace kv {

enum class FileKind { Plain, Archive, Document };

class FileScanner {
 public:
  explicit FileScanner(ScanContext& context);

  // Accepts or refuses `name` by its extension and sets Kind() as a side
  // effect; while the filter is off every name is accepted and Kind() stays.
  bool ClassifyExtension(const std::string& name);
  FileKind Kind() const { return kind_; }
  void SetKind(FileKind kind) { kind_ = kind; }

  // Scans `path` by Kind(); findings are reported under `displayName`, or
  // under `path` (which then becomes the TopLevelPath) when there is none.
  // True when this call itself added a finding.
  bool ScanFile(const std::string& path, const std::optional<std::string>& displayName = std::nullopt);

  const std::string& TopLevelPath() const { return topLevelPath_; }

 private:
  ScanContext& context_;
  FileKind kind_ = FileKind::Plain;
  std::string topLevelPath_;
};

}  // namespace kv
