/*
 * Stores catalogue message numbers on controls as dynamic Qt properties, then swaps captions and
 * hints for catalogue texts. SetTag, SetHelpContext and SetHint write the properties while a form
 * is built. ApplyCatalogueTexts and ApplyHints then walk every descendant through findChildren, so
 * they only see what was set before they run. The captions go through ApplyCatalogueCaptions,
 * which gets one output string per object; a string is written back only when its number is
 * positive.
 */
#include "ui/mainwindow/window_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QVariant>
#include <string>
#include <vector>

namespace kv {
namespace {

constexpr const char* kTagProperty = "Tag";
constexpr const char* kHelpContextProperty = "HelpContext";
constexpr const char* kHintProperty = "Hint";

// The captionable objects of a form in creation order, with their numbers.
struct Captioned {
  QObject* object = nullptr;
  std::int64_t number = 0;
};

std::vector<Captioned> CaptionedObjects(QObject& form) {
  std::vector<Captioned> found;
  for (QObject* object : form.findChildren<QObject*>()) {
    const char* property = nullptr;
    // Labels and buttons are read from Tag and actions from HelpContext. Objects of any other kind
    // are skipped.
    if (qobject_cast<QLabel*>(object) || qobject_cast<QAbstractButton*>(object))
      property = kTagProperty;
    else if (qobject_cast<QAction*>(object))
      property = kHelpContextProperty;
    if (!property) continue;
    const QVariant number = object->property(property);
    // An unset property gives an invalid QVariant, so only objects whose number was set are
    // collected; zero and negative numbers are collected too.
    if (number.isValid()) found.push_back({object, number.toLongLong()});
  }
  return found;
}

void SetCaption(QObject& object, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(&object))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(&object))
    button->setText(text);
  else if (auto* item = qobject_cast<QAction*>(&object))
    item->setText(text);
}

}  // namespace

void SetTag(QObject& control, int number) { control.setProperty(kTagProperty, number); }
void SetHelpContext(QAction& item, int number) { item.setProperty(kHelpContextProperty, number); }
void SetHint(QObject& control, const QString& hint) { control.setProperty(kHintProperty, hint); }
void SetHint(QObject& control, MessageNumber number) { SetHint(control, QString::number(number)); }

void ApplyCatalogueTexts(QObject& form, const MessageCatalogue& catalogue) {
  const std::vector<Captioned> objects = CaptionedObjects(form);
  // captions is sized before any pointer into it is taken and never grows afterwards, so the
  // pointers stay valid while ApplyCatalogueCaptions fills them.
  std::vector<std::string> captions(objects.size());
  std::vector<TaggedCaption> items;
  items.reserve(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) items.push_back({objects[i].number, &captions[i]});
  ApplyCatalogueCaptions(catalogue, items);
  // A number of 0 or below keeps the design caption, whatever was written into its string.
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i].number > 0) SetCaption(*objects[i].object, QString::fromStdString(captions[i]));
}

void ApplyHints(QObject& form, const MessageCatalogue& catalogue) {
  for (QObject* object : form.findChildren<QObject*>()) {
    const QVariant hint = object->property(kHintProperty);
    if (!hint.isValid()) continue;
    // The whole hint string goes to ResolveHintNumber. SetHint with a MessageNumber stores its
    // digits, so 42 becomes "42".
    const QString text = QString::fromStdString(catalogue.ResolveHintNumber(hint.toString().toStdString()));
    // QWidget is tried first: a widget gets the text as both tooltip and status tip, and an action
    // only as a status tip.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
      widget->setToolTip(text);
      widget->setStatusTip(text);
    } else if (auto* item = qobject_cast<QAction*>(object)) {
      item->setStatusTip(text);
    }
  }
}

}  // namespace kv
