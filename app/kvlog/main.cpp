// kvlog [FILE]: shows a saved report log in the log viewer window, in the
// installed language; without FILE, the log the scanner saves its reports to.
// It ends when the window closes.

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "catalogue/message_catalogue.h"
#include "session/settings/locale_language.h"
#include "session/settings/settings.h"
#include "platform/paths/paths.h"
#include "ui/logviewer/log_viewer.h"
#include "ui/qttranslations/qt_translations.h"
#include "resources/pictures/pictures.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kv::InitPictures();
  try {
    const kv::SettingsLocation where = kv::DefaultSettingsLocation();
    const kv::Settings settings = kv::LoadSettings(where, kv::LanguageOfEnvironment());
    kv::MessageCatalogue catalogue(where.ProgramFolder + kv::kLanguageFileName);
    catalogue.SetLanguageNumber(settings.LanguageNumber);
    kv::QtTranslations qtTexts;
    static_cast<void>(qtTexts.Load(settings.LanguageNumber));  // English Qt texts without them

    std::string file = settings.LogFileName.empty() ? kv::DefaultLogFileName(where) : settings.LogFileName;
    if (argc > 1) file = argv[1];

    kv::ViewerAnimation animation;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const kv::LogViewerServices services{
        [&catalogue](kv::MessageNumber number) { return catalogue.GetDisplayText(number); }, animation,
        screen ? screen->depth() : 32};
    kv::TForm4::ShowLogFile(services, file);
    return QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString(), QString::fromLocal8Bit(error.what()));
    return 1;
  }
}
