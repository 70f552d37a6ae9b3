#include "ui/qttranslations/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv {
namespace {

// Qt's file names for the catalogue's languages; English needs none.
QString QtLanguageCode(std::uint16_t language) {
  switch (language) {
    case 1: return QStringLiteral("it");
    case 3: return QStringLiteral("fr");
    case 4: return QStringLiteral("de");
    case 5: return QStringLiteral("es");
    default: return {};
  }
}

}  // namespace

QtTranslations::QtTranslations() = default;
QtTranslations::~QtTranslations() = default;  // a QTranslator leaves the application when deleted

bool QtTranslations::Load(std::uint16_t language, const QString& folder) {
  translator_.reset();
  if (language == 2) return true;
  const QString code = QtLanguageCode(language);
  if (code.isEmpty()) return false;
  auto translator = std::make_unique<QTranslator>();
  // "qt_xx" gathers the texts of every Qt module (qtbase_xx and the others).
  if (!translator->load(QStringLiteral("qt_") + code,
                        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder)) {
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
  return true;
}

}  // namespace kv
