#pragma once
// Small file-system steps for the watch tests: each is one system call (or
// one file written with WriteFile), so the event it causes is queued when it
// returns and a test without waiting sees it.

#include <string>

#include "tests/support/files/whole_files.h"

namespace kv::test {

void MakeFolder(const std::string& path);
void AppendToFile(const std::string& path, const std::string& bytes);
void Rename(const std::string& from, const std::string& to);
// The number of descriptors this process has open.
int OpenDescriptors();

}  // namespace kv::test
