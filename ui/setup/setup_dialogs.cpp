/*
 * The default modal runner: QDialog::exec, whose result comes back unchanged.
 */
#include "ui/setup/setup_dialogs.h"

#include <QDialog>

namespace kv {

int SetupDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace kv
