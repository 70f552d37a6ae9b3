#pragma once
// Qt's own texts (the buttons and labels of file dialogs and message boxes,
// their error messages) in the program's language. Qt ships them apart from
// the library; on Debian they are the package qt6-translations-l10n, in Qt's
// translations folder. Without them Qt's texts stay English, and the
// program's own texts are unaffected.

#include <QString>

#include <cstdint>
#include <memory>

class QTranslator;

namespace kv {

class QtTranslations {
 public:
  QtTranslations();
  ~QtTranslations();  // takes the texts out of the application again
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Puts Qt's texts in catalogue language `language` (1 Italiano, 2 English,
  // 3 Français, 4 Deutsch, 5 Español) into the application, in place of any
  // loaded before. English is Qt's own. False when the language's file cannot
  // be loaded from `folder` (Qt's translations folder when empty).
  bool Load(std::uint16_t language, const QString& folder = {});

 private:
  std::unique_ptr<QTranslator> translator_;
};

}  // namespace kv
