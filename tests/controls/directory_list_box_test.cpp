/*
 * Tests a directory list box that shows the path from "/" down to the current folder, then that
 * folder's subfolders. The fixture builds a fresh tree with two visible folders, a hidden one, a
 * nested one and a plain file. Each test points the list at a folder and checks one of four
 * things: the names, the refusals, what activation opens, or the painted pixels. The pixel checks
 * depend on the probe colours that PrepareList sets and on the fixed item height.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "controls/imagelistbox/directory_list_box.h"
#include "tests/support/gui/gui_test.h"
#include "tests/controls/pixel_probe.h"

namespace kv {
namespace {

using test::CoordinateAt;
using test::kHighlight;
using test::kListColour;

constexpr int kItemHeight = 18;

class DirectoryListBoxTest : public test::GuiTest {
 protected:
  void SetUp() override {
    root = QString::fromStdString(folder.MakeFolder("tree"));
    QDir dir(root);
    // mkpath also creates "beta" before "beta/inner", and the listing tests expect ".hidden" to be
    // left out.
    for (const char* name : {"beta", "Alpha", ".hidden", "beta/inner"}) ASSERT_TRUE(dir.mkpath(name));
    // Opening for writing creates an empty file, a non-folder that must be neither listed nor
    // accepted as a directory.
    QFile file(dir.filePath("note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    list.setObjectName("DirectoryListBox1");
    test::PrepareList(list);
    // The pixel test derives its row positions and picture rows from this height.
    list.setItemHeight(kItemHeight);
  }

  QStringList names() const {
    QStringList all;
    for (int i = 0; i < list.count(); ++i) all << list.item(i)->text();
    return all;
  }

  // The path from the root down, as the list shows it above the children.
  QStringList pathNames(const QString& path) const {
    // For example "/tmp//x/../tree" becomes {"/", "tmp", "tree"}, because cleanPath drops the
    // double slash and the "..".
    return QStringList{"/"} + QDir::cleanPath(path).split('/', Qt::SkipEmptyParts);
  }

  QString root;  // the tree the tests list, in the test's folder
  DirectoryListBox list;
};

TEST_F(DirectoryListBoxTest, ListsThePathThenTheVisibleSubfolders) {
  const QString top = QDir::cleanPath(root);
  // The ".." must be resolved, so Directory() reports the cleaned top path.
  ASSERT_TRUE(list.setDirectory(top + "/beta/../"));
  EXPECT_EQ(list.Directory(), top);
  EXPECT_EQ(names(), pathNames(top) + QStringList({"Alpha", "beta"}));
  EXPECT_EQ(list.currentRow(), pathNames(top).size() - 1) << "the current folder is selected";
  EXPECT_EQ(list.folderOf(list.count() - 1), top + "/beta");
  EXPECT_EQ(list.folderOf(0), "/");
}

TEST_F(DirectoryListBoxTest, ActivatingAFolderOpensIt) {
  const QString top = QDir::cleanPath(root);
  ASSERT_TRUE(list.setDirectory(top));
  QSignalSpy changes(&list, &DirectoryListBox::directoryChanged);
  // Emits the signal directly on the last row, "beta", instead of simulating a click.
  emit list.itemActivated(list.item(list.count() - 1));
  QApplication::processEvents();
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toString(), top + "/beta");
  EXPECT_EQ(list.Directory(), top + "/beta");
  EXPECT_EQ(names(), pathNames(top + "/beta") + QStringList({"inner"}));
}

TEST_F(DirectoryListBoxTest, RefusesWhatIsNotAFolder) {
  const QString top = QDir::cleanPath(root);
  ASSERT_TRUE(list.setDirectory(top));
  // The empty string is refused as well, and after every refusal the directory stays unchanged.
  for (const QString& bad : {top + "/note.txt", top + "/missing", QString()}) {
    EXPECT_FALSE(list.setDirectory(bad)) << bad.toStdString();
    EXPECT_EQ(list.Directory(), top);
  }
}

TEST_F(DirectoryListBoxTest, GNDImageBacksItemsAndTheAreaBelow) {
  // Taller than the list, so the area below is one copy high.
  const int pictureWidth = 80, pictureHeight = 250;
  const QString top = QDir::cleanPath(root);
  ASSERT_TRUE(list.setDirectory(top));
  list.show();
  QApplication::processEvents();
  test::SetViewportSize(list, QSize(200, 220));
  // A deep temporary path would fill the viewport with path rows and leave no area below.
  ASSERT_LT(list.count() * kItemHeight, 220) << "needs a shallow temporary folder";
  // 250 / 18 gives 13 whole item rows of the picture, so item index 13 shows the picture's first
  // row again.
  const int rows = pictureHeight / kItemHeight;
  const int areaTop = list.count() * kItemHeight;
  const int current = list.currentRow();

  list.setGNDImage(test::CoordinatePixmap(pictureWidth, pictureHeight));
  QImage image = test::Snapshot(*list.viewport());
  // The right end of every item is clear of icon and name.
  const int x = 195;
  for (int index = 0; index < list.count(); ++index) {
    const int y = index * kItemHeight + 3;
    // The current row shows the highlight instead of the picture. Other items repeat every 79
    // pixels across.
    const QRgb expected = index == current
                              ? kHighlight
                              : CoordinateAt(x % (pictureWidth - 1), (index % rows) * kItemHeight + 3);
    EXPECT_EQ(image.pixel(x, y), expected) << "item " << index;
  }
  // Below: the picture's own rows from the area's top, every 79 pixels across.
  for (int y = areaTop; y < 220; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(image.pixel(x, y), CoordinateAt(x % (pictureWidth - 1), y)) << x << "," << y;

  // An empty pixmap removes the picture, so items and the area below fall back to the list colour.
  list.setGNDImage(QPixmap());
  image = test::Snapshot(*list.viewport());
  EXPECT_EQ(image.pixel(x, 3), kListColour);
  EXPECT_EQ(image.pixel(x, areaTop + 5), kListColour);
}

}  // namespace
}  // namespace kv
