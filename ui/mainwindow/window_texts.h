#pragma once
// The texts of a form come from the catalogue: a label or button carries the
// number of its caption in the property "Tag", a menu item in "HelpContext",
// and a hint of one to three digits in "Hint" is a message number too (a
// longer hint is the text itself). The numbers are set when the controls are
// made; ApplyCatalogueTexts and ApplyHints turn them into texts once the
// language is known.

#include <QString>
#include <functional>

#include "catalogue/catalogue_record.h"
#include "catalogue/message_catalogue.h"

class QAction;
class QObject;

namespace kv {

// The display text (UTF-8 converted for Qt) of a catalogue message.
using DisplayText = std::function<QString(MessageNumber)>;

void SetTag(QObject& control, int number);
void SetHelpContext(QAction& item, int number);
void SetHint(QObject& control, const QString& hint);
void SetHint(QObject& control, MessageNumber number);

// Every label and button of `form` whose Tag is above 0, and every menu item
// whose HelpContext is above 0, takes the text of that message (the number's
// low 16 bits); the others keep their design captions.
void ApplyCatalogueTexts(QObject& form, const MessageCatalogue& catalogue);

// Resolves every control's and menu item's Hint: controls show it as their
// tooltip and in the status line, menu items in the status line.
void ApplyHints(QObject& form, const MessageCatalogue& catalogue);

}  // namespace kv
