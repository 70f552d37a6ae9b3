/*
 * Turns a SignatureDescription into display lines in the catalogue's language. LineMaker fills
 * each message's %1 to %9 from a list of values, writes counts with the digit groups of a locale
 * picked from the catalogue's language number, and writes dates with the catalogue's own format.
 * The shipped line always comes first. After it comes one line about an unusable set, one about no
 * set, or two or three about the set in use. Control characters are then replaced in every line.
 */
#include "ui/signaturesources/signature_source_lines.h"

#include <QLocale>
#include <QString>
#include <ctime>
#include <string>

#include "catalogue/message_numbers.h"
#include "session/datetime/format_date_time.h"

namespace kv {
namespace {

// Counts of millions read better with the language's digit groups.
QLocale LocaleOfLanguage(std::uint16_t language) {
  // Numbers 2 to 5 each pick their own locale; every other number, 0 included, gives the Italian
  // one.
  switch (language) {
    case 2: return QLocale(QLocale::English, QLocale::UnitedStates);
    case 3: return QLocale(QLocale::French, QLocale::France);
    case 4: return QLocale(QLocale::German, QLocale::Germany);
    case 5: return QLocale(QLocale::Spanish, QLocale::Spain);
    default: return QLocale(QLocale::Italian, QLocale::Italy);
  }
}

// The items are joined with a comma and a space; an empty list gives an empty string.
QString Joined(const std::vector<std::string>& items) {
  QStringList texts;
  for (const std::string& item : items) texts.push_back(QString::fromStdString(item));
  return texts.join(QStringLiteral(", "));
}

class LineMaker {
 public:
  explicit LineMaker(const MessageCatalogue& catalogue)
      : catalogue_(catalogue), locale_(LocaleOfLanguage(catalogue.LanguageNumber())) {}

  // The message with %1, %2... put in; a value that holds "%2" itself is not
  // read again.
  QString Line(MessageNumber number, const QStringList& values) const {
    const QString text = QString::fromStdString(catalogue_.GetDisplayText(number));
    QString line;
    // Example: the text "%2 of %1" with {"7", "9"} gives "9 of 7". A "%3" with only two values, a
    // "%0" and a trailing "%" are copied unchanged, and "%12" reads as value 1 followed by "2".
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
        const qsizetype which = text[i + 1].unicode() - '1';
        if (which < values.size()) {
          line += values[which];
          ++i;
          continue;
        }
      }
      line += text[i];
    }
    return line;
  }
  // The digit groups follow the locale: 1234567 becomes "1,234,567" in the English one and
  // "1.234.567" in the Italian one.
  QString Count(std::uint64_t count) const { return locale_.toString(qulonglong(count)); }
  QString Date(std::int64_t seconds) const {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that localtime_r cannot convert is shown as its plain count of seconds.
    if (localtime_r(&time, &local) == nullptr) return QString::number(seconds);
    // The catalogue's last-check format decides the date's layout, so it follows the language
    // picked.
    return QString::fromStdString(FormatDateTime(catalogue_.GetDisplayText(msg::kLastCheckFormat), local));
  }

 private:
  const MessageCatalogue& catalogue_;
  QLocale locale_;
};

}  // namespace

QStringList SignatureSourceLines(const SignatureDescription& description, const MessageCatalogue& catalogue) {
  // The maker holds a reference to the catalogue and lives only for this call.
  const LineMaker make(catalogue);
  const QString programFolder = QString::fromStdString(description.programFolder);
  QStringList lines;
  // shippedCount is optional; without it, the line names only the program folder.
  if (description.shippedCount)
    lines.push_back(make.Line(msg::kSignaturesShipped, {make.Count(*description.shippedCount), programFolder}));
  else
    lines.push_back(make.Line(msg::kSignaturesShippedUnknown, {programFolder}));

  const LoadedImportedSet& imported = description.imported;
  // A reported problem wins over a loaded set, so a set that cannot be used is never described as
  // in use.
  if (!imported.problem.empty()) {
    lines.push_back(make.Line(msg::kSignaturesSetUnusable, {QString::fromStdString(imported.path),
                                                            QString::fromStdString(imported.problem)}));
  } else if (!imported.set) {
    // With no set and no problem, the line lists every place that was looked at.
    lines.push_back(make.Line(msg::kSignaturesNoImportedSet, {Joined(description.placesLookedAt)}));
  } else {
    const ImportedSetCounts& counts = imported.set->Counts();
    const ImportedSetSource& source = imported.set->Source();
    // Five values go into %1 to %5: the total, then file hashes, section hashes, bodies and
    // allowed hashes.
    lines.push_back(make.Line(msg::kSignaturesImported,
                              {make.Count(counts.Total()), make.Count(counts.fileHashes),
                               make.Count(counts.sectionHashes), make.Count(counts.bodies),
                               make.Count(counts.allowedHashes)}));
    lines.push_back(make.Line(msg::kSignaturesImportedSet,
                              {QString::fromStdString(imported.path), make.Date(source.importTime)}));
    // The origins line is added only when the set names at least one database.
    if (!source.origins.empty()) lines.push_back(make.Line(msg::kSignaturesImportedFrom, {Joined(source.origins)}));
  }
  // Each line stays one line, whatever the importer or the loader wrote.
  for (QString& line : lines) {
    // Other_Control covers characters such as newline and tab; each one becomes '?', so every
    // entry is exactly one display line.
    for (QChar& c : line)
      if (c.category() == QChar::Other_Control) c = '?';
  }
  return lines;
}

}  // namespace kv
