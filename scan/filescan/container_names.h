#pragma once
// The names of the containers besides ZIP that the file scanner opens while
// the archives option is on: tarballs and their compressed forms, single
// compressed files, 7z, RAR, cab, ISO images, cpio, ar and the packages
// built on them (.deb, .rpm), LHA and xar. The extension patterns know only
// three-character extensions and only ZIP among archives; these names are
// recognised beside them, by their whole ending, whatever the case.

#include <string_view>

namespace kv {

bool IsContainerName(std::string_view name);

}  // namespace kv
