#include "tools/kvart/catalogue.h"

#include "tools/kvart/animations.h"
#include "tools/kvart/backgrounds.h"
#include "tools/kvart/brand.h"
#include "tools/kvart/colour_depth.h"
#include "tools/kvart/strips.h"

namespace kv::art {

std::vector<Picture> DrawEveryPicture() {
  std::vector<Picture> pictures;
  auto add = [&pictures](const QString& name, QImage image, PictureHome home = PictureHome::Resources,
                         QStringList aliases = {}) {
    pictures.push_back(Picture{name, std::move(image), home, std::move(aliases)});
  };
  // Pictures chosen by the screen's colour depth come in pairs: the full
  // picture for 16 bits or more, and its copy for 256-colour screens.
  auto addPair = [&add](const QString& fullColour, const QString& restricted, const QImage& image) {
    add(fullColour, image);
    add(restricted, ToRestrictedPalette(image));
  };

  addPair("365", "3256", FolderTreeBackground());
  addPair("1165", "11256", MainWindowBackground());
  addPair("2665", "26256", DrivesPageBackground());
  addPair("3465", "4256", InternetPageBackground());
  addPair("repo265", "repo2256", HeaderStrip());
  addPair("sum265", "sum2256", SummaryStrip(ScanOutcome::Clean));
  addPair("sum165", "sum1256", SummaryStrip(ScanOutcome::Infected));

  // The main window asks for "repo165", the enlarged report for "Repo165":
  // one picture answers both.
  add("repo165", ReportBackground(), PictureHome::Resources, {"Repo165"});
  add("RepoL", LogBackground());

  for (int frame = 0; frame < kGlobeFrames; ++frame) add(QString::number(1 + frame), GlobeFrame(frame));
  for (int frame = 0; frame < kActionFrames; ++frame) add(QString::number(331 + frame), ActionFrame(frame));

  add("update", UpdatePageBackground());
  add("karvelon", ProgramIcon());
  add("setup_language", SetupLanguagePicture());
  add("setup_info", SetupInformationPicture());

  add("St2", SplashPicture(), PictureHome::ProgramFolder);
  add("40", DownloadListBackground(), PictureHome::ProgramFolder);
  return pictures;
}

}  // namespace kv::art
