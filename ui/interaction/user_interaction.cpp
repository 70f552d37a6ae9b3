/*
 * Default behaviour: dialogs run in their own exec loop, and paths open through QDesktopServices
 * as local file URLs.
 */
#include "ui/interaction/user_interaction.h"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

namespace kv {

int UserInteraction::RunModal(QDialog& dialog) { return dialog.exec(); }

bool UserInteraction::OpenWithDesktop(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace kv
