#pragma once

// The pictures that carry the product's logo: the splash window, the program
// icon and the installer's two pictures.

#include <QImage>

namespace kv::art {

QImage SplashPicture();          // the splash window, 508 by 399, no border
QImage ProgramIcon();            // window and notification-area icon, with alpha
QImage SetupLanguagePicture();   // beside the installer's language buttons
QImage SetupInformationPicture();  // the installer's page shown while copying

}  // namespace kv::art
