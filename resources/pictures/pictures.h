#pragma once

// The programs' pictures are Qt resources under :/bitmaps, one PNG file per
// name the programs ask for ("365.png", "repo265.png", "1.png", ...); the
// splash picture "St2.bmp" and the download list's "40.bmp" are files in the
// program folder instead. resources/pictures/README.md lists them all.

namespace kv {

// Registers the pictures with Qt's resource system. They live in a static
// library, whose resource data the linker would otherwise leave out; call it
// once at start, before the first picture is loaded.
void InitPictures();

}  // namespace kv
