#pragma once
// Which pictures the main window shows for the screen's colour depth (bits
// per pixel, measured once at start). Screens of 16 bits or more get the full
// pictures, 256-colour screens their 8-bit copies and no report background,
// and screens of fewer colours no pictures at all: there the folder tree and
// the drive list are white and the decoration shapes stand in for the art.

#include <QString>

namespace kv {

struct WindowPictureNames {
  QString FolderTree;  // DirectoryListBox1's GNDImage, imgLBox2's background, Image2
  QString Background;  // Image3, the window's top
  QString Drives;      // Image9 on the Drives page, Image1 on the Viruslist page
  QString Internet;    // Image11 on the Internet page
  QString Report;      // Memo1's background
  QString Update;      // image12 on the update page
  bool DarkDriveList = false;  // DriveComboBox1 black with white text
  bool WhiteLists = false;     // DirectoryListBox1 and DriveComboBox1 white
  bool Shapes = false;         // Shape1 to Shape5 shown
};

WindowPictureNames PicturesForDepth(int colourDepth);

// The splash window shows its text panel instead of its picture below 256 colours.
bool SplashShowsPicture(int colourDepth);

// The path editor and the report windows have a picture at 16 bits or more.
bool HasFullColourPictures(int colourDepth);

}  // namespace kv
