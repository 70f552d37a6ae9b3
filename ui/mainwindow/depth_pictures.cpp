/*
 * Maps the colour depth to picture names. Depths of 16 bits and up get the full set; exactly 8
 * bits gets a smaller set with no report or update picture; every other depth gets none. Depths of
 * 4 bits or fewer also turn on the white lists and the shapes.
 */
#include "ui/mainwindow/depth_pictures.h"

namespace kv {

WindowPictureNames PicturesForDepth(int colourDepth) {
  WindowPictureNames names;
  if (colourDepth >= 16) {
    names.FolderTree = "365";
    names.Background = "1165";
    names.Drives = "2665";
    names.Internet = "3465";
    names.Report = "repo165";
    names.Update = "update";
  } else if (colourDepth == 8) {
    names.FolderTree = "3256";
    names.Background = "11256";
    names.Drives = "26256";
    names.Internet = "4256";
    names.DarkDriveList = true;
  }
  names.WhiteLists = colourDepth <= 4;
  names.Shapes = colourDepth <= 4;
  return names;
}

bool SplashShowsPicture(int colourDepth) { return colourDepth >= 8; }

bool HasFullColourPictures(int colourDepth) { return colourDepth >= 16; }

}  // namespace kv
