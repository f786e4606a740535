// The photo album's module on real widgets and real pictures made by
// ImageMagick: thumbnails made off the window thread and cached beside the
// pictures, local and full paths, best fit, deleting, adding.
#include "notebook/qt/NbThnModule.h"

#include "foundation/QVHost.h"
#include "foundation/QVSysUtils.h"
#include "notebook/NbThumbnail.h"
#include "notebook/tests/PhotoMaker.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using phototest::Convert;
using phototest::Quoted;

// Builds one photo record as the album's data text holds it: the NB marker with "x" where the id
// goes, an empty title, a black colour, the picture's path and the local flag as "true" or
// "false", then an empty line that ends the record.
std::string Photo(const std::string &image, bool local) {
  return "<!--*NB*x*--><!--*NBT**--><!--*NBC*clBlack*--><!--*NBIMG*" + image + "*--><!--*NBL*" +
         (local ? "true" : "false") + "*-->\r\n\r\n";
}

// A numbered photo record.
std::string PhotoRecord(int id, const std::string &image, bool local) {
  std::string r = Photo(image, local);
  // The NB marker comes first in the record, so the first "*x*" is always its id: id 3 turns
  // "<!--*NB*x*-->" into "<!--*NB*3*-->". A picture path containing "*x*" is never reached.
  return r.replace(r.find("*x*"), 3, "*" + std::to_string(id) + "*");
}

// A shown window with every widget the module drives. The window owns the child widgets, and the
// scroll area takes the image label through setWidget. The module is declared last, so it is
// destroyed before the thumbnail list and the widgets it points to.
struct TAlbum {
  QWidget window;
  TQVRichEditOLE *editor = new TQVRichEditOLE(&window);
  TQVThnListBox *list = new TQVThnListBox(&window);
  QScrollArea *scroll = new QScrollArea(&window);
  QLabel *image = new QLabel;
  QLabel *file = new QLabel(&window);
  QProgressBar *progress = new QProgressBar(&window);
  // One list of images, shared. The module fills it through ThnList, and the list box draws from
  // it through Images.
  TQVThumbnailList thumbnails;
  TNbThnModule module;

  TAlbum() {
    editor->setGeometry(0, 0, 200, 100);
    scroll->setGeometry(0, 100, 200, 200);
    scroll->setWidget(image);
    list->setGeometry(200, 0, 120, 300);
    file->setGeometry(0, 300, 320, 20);
    module.TitleFormat = "i";
    module.SetNbEdit(editor);
    module.SetSearchBox(list);
    module.Image = image;
    module.ScrollBox = scroll;
    module.FileLabel = file;
    module.Progress = progress;
    module.ThnList = &thumbnails;
    list->Images = &thumbnails;
    window.resize(320, 320);
    // Shown so the scroll area's viewport gets its real size, which best fit measures against.
    window.show();
  }
  // Lets the thumbnails arrive, for at most ten seconds.
  void WaitForThumbnails() {
    // Polls every 10 ms. qWait runs the event loop, which lets results posted from the worker
    // threads arrive. The ASSERT after the loop fails the test if thumbnails are still being made
    // after 10 s.
    QDeadlineTimer deadline(10000);
    while (module.MakingThumbnails() && !deadline.hasExpired())
      QTest::qWait(10);
    ASSERT_FALSE(module.MakingThumbnails());
  }
  const TNbThnObject &Entry(const std::string &id) {
    // Looks the entry up by id in the module's data and casts it to a photo, so tests can read
    // ThumbIndex, ImageFile and Local.
    return dynamic_cast<const TNbThnObject &>(*module.DataList().FindEntryById(id));
  }
};

class NbThnModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Skipped, or failed in CI, without convert, because every picture below is made with it.
    if (!phototest::HaveImageMagick()) QV_SKIP_OR_FAIL_IN_CI("ImageMagick's convert is missing");
    // The subfolder must exist before convert writes small.png into it.
    std::filesystem::create_directory(dir.File("sub"));
    ASSERT_TRUE(Convert("-size 400x100 xc:red " + Quoted(dir.File("wide.jpg"))));
    ASSERT_TRUE(Convert("-size 40x60 xc:blue " + Quoted(dir.File("sub/small.png"))));
    dir.Write("broken.jpg", "not a picture at all");
  }
  TempDir dir;
};

TEST_F(NbThnModuleTest, ThumbnailsArriveAndAreCachedBesideThePictures) {
  // Four kinds of photo: a local name beside photo.dat, a full path into a subfolder, a file that
  // is not a picture, and a file that does not exist.
  const std::string path = dir.Write(
      "photo.dat", PhotoRecord(1, "wide.jpg", true) +
                       PhotoRecord(2, dir.File("sub/small.png"), false) +
                       PhotoRecord(3, "broken.jpg", true) + PhotoRecord(4, "gone.jpg", true));
  TAlbum album;
  // Connected before the load, so no progress signal is missed.
  QSignalSpy arrived(&album.module, &TNbThnModule::ThumbnailProgress);
  album.module.LoadFromFile(path);
  album.WaitForThumbnails();
  EXPECT_EQ(arrived.count(), 4) << "progress for each photo";
  EXPECT_TRUE(album.progress->isHidden());

  // 400x100 fitted into 80x80 keeps the ratio: 80x20, with (80-20)/2 = 30 white rows above and
  // below. Rows 30..49 are red, so row 29 and row 50 are the white just outside the band.
  const QImage wide = album.thumbnails.Image(album.Entry("1").ThumbIndex);
  ASSERT_EQ(wide.size(), QSize(80, 80));
  // 400 x 100 fitted into 80 x 80 is 80 x 20, 30 pixels from the top.
  EXPECT_EQ(QColor(wide.pixel(40, 29)), QColor(Qt::white));
  EXPECT_GT(qRed(wide.pixel(40, 40)), 200);
  EXPECT_EQ(QColor(wide.pixel(40, 50)), QColor(Qt::white));
  EXPECT_EQ(album.thumbnails.Image(album.Entry("2").ThumbIndex).size(), QSize(80, 80));
  album.list->SetItemHeight(100);
  EXPECT_TRUE(WriteScreenshot(album.window, "photo-module"));
  // The broken and the missing picture both get the shared unreadable icon index instead of a
  // thumbnail.
  EXPECT_EQ(album.Entry("3").ThumbIndex, nbUnreadableIcon);
  EXPECT_EQ(album.Entry("4").ThumbIndex, nbUnreadableIcon);
  for (const char *id : {"1", "2"}) // no photo's thumbnail stands for an unreadable one
    EXPECT_NE(album.Entry(id).ThumbIndex, nbUnreadableIcon);
  // A cache file counts only when NbReadThn accepts it at the 80x80 size asked for.
  EXPECT_TRUE(NbReadThn(dir.File("wide.jpg.thn"), 80, 80).has_value());
  EXPECT_TRUE(NbReadThn(dir.File("sub/small.png.thn"), 80, 80).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.File("broken.jpg.thn")));

  // A deleted thumbnail is made again at the next load.
  std::filesystem::remove(dir.File("wide.jpg.thn"));
  album.module.LoadFromFile(path);
  album.WaitForThumbnails();
  EXPECT_TRUE(NbReadThn(dir.File("wide.jpg.thn"), 80, 80).has_value());
}

TEST_F(NbThnModuleTest, BestFitAndNaturalSize) {
  const std::string path = dir.Write("photo.dat", PhotoRecord(1, "wide.jpg", true));
  TAlbum album;
  album.module.LoadFromFile(path);
  album.WaitForThumbnails();
  EXPECT_EQ(album.module.CurrentId(), "1");
  const QSize area = album.scroll->viewport()->size();
  ASSERT_GT(area.width(), 100);
  // Fitted to the viewport width with the height rounded to nearest, 4:1. For example, a width of
  // 198 gives (19800 + 200) / 400 = 50, where the exact height is 49.5.
  EXPECT_EQ(album.image->pixmap().size(), QSize(area.width(), (area.width() * 100 + 200) / 400))
      << "fitted into the scroll box";
  EXPECT_NE(album.file->text().toStdString().find("wide.jpg"), std::string::npos);

  // Without best fit, the label is sized to the picture itself.
  album.module.SetBestFit(false);
  EXPECT_EQ(album.image->pixmap().size(), QSize(400, 100)) << "its own size";
  EXPECT_EQ(album.image->size(), QSize(400, 100));
}

TEST_F(NbThnModuleTest, DeletingAPhotoRemovesItsThumbnailNeverThePicture) {
  const std::string path = dir.Write("photo.dat", PhotoRecord(1, "wide.jpg", true));
  TAlbum album;
  album.module.LoadFromFile(path);
  album.WaitForThumbnails();
  ASSERT_TRUE(std::filesystem::exists(dir.File("wide.jpg.thn")));
  // The host's message dialog is replaced for this test only, and the restorer puts the old one
  // back at the end of the scope. Answering yes lets the delete go through.
  TQVHostRestorer restore;
  Host().MessageDialog = [](auto &&...) { return mrYes; };
  album.list->setCurrentRow(0);
  QTest::keyClick(album.list, Qt::Key_Delete);
  EXPECT_EQ(album.list->count(), 0);
  // Deleting the photo removes its cache file but never the picture it was made from.
  EXPECT_FALSE(std::filesystem::exists(dir.File("wide.jpg.thn")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("wide.jpg")));
  EXPECT_TRUE(album.image->pixmap().isNull());
}

// The data file shared with another device: it deleted one photo and added
// one while this album's first photo got a description. The save keeps both
// sides, the photo gone there stays gone here, and the new one gets its
// thumbnail.
TEST_F(NbThnModuleTest, SaveMergesThePhotosAnotherDeviceChanged) {
  const std::string path =
      dir.Write("photo.dat", PhotoRecord(1, "wide.jpg", true) + PhotoRecord(2, "broken.jpg", true));
  TAlbum album;
  album.module.LoadFromFile(path);
  album.WaitForThumbnails();
  ASSERT_EQ(album.module.CurrentId(), "1");
  {
    // A second data list over the same file acts for the other device. It drops photo 2, adds
    // photo 3 and saves before this album saves.
    TNbDataList other(true);
    other.LoadFolder(path, 0);
    int index = -1;
    ASSERT_NE(other.Folders(0).FindFirst("2", index), nullptr);
    other.Folders(0).Delete(index);
    other.ReadEntriesFromText(PhotoRecord(3, "sub/small.png", true), 0, nbmKeep);
    ASSERT_TRUE(other.SaveFolder(path, {}, 0));
  }
  album.editor->setFocus();
  // The typed text becomes photo 1's title, as the records read back below show.
  QTest::keyClicks(album.editor, "Sunset");
  // The save has to merge: photo 2 is gone from the file, photo 3 is new in it, and photo 1
  // changed only here.
  ASSERT_TRUE(album.module.SaveToFile(path, false));
  // Photo 3 arrives through the merge and needs its thumbnail made.
  album.WaitForThumbnails();
  TNbDataList saved(true);
  saved.LoadFolder(path, 0);
  std::string records;
  for (int i = 0; i < saved.Folders(0).Count(); ++i) {
    const auto &photo = dynamic_cast<const TNbThnObject &>(*saved.Folders(0).Items(i));
    records += photo.Id() + "=" + photo.ImageFile + ":" + photo.Title + " ";
  }
  // Photo 2, deleted on the other side, stays gone. Photo 3 comes with an empty title.
  EXPECT_EQ(records, "1=wide.jpg:Sunset 3=sub/small.png: ");
  EXPECT_EQ(album.list->count(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir.File("sub/small.png.thn")));
  EXPECT_GT(album.Entry("3").ThumbIndex, nbUnreadableIcon);
}

TEST_F(NbThnModuleTest, AddingPhotosKeepsLocalOnesRelative) {
  // Not written yet. Loading a missing file starts an empty album.
  const std::string path = dir.File("photo.dat");
  TAlbum album;
  album.module.LoadFromFile(path);
  std::string chosen = dir.File("wide.jpg");
  // NewEntryCommand adds the path this returns. The lambda holds chosen by reference, so the later
  // assignments change what the next command adds.
  album.module.OnNewPhoto = [&] { return chosen; };
  album.module.NewEntryCommand();
  // A picture in the data file's own folder is stored by name alone and marked local.
  EXPECT_EQ(album.Entry("1").ImageFile, "wide.jpg");
  EXPECT_TRUE(album.Entry("1").Local);
  album.WaitForThumbnails();
  EXPECT_TRUE(std::filesystem::exists(dir.File("wide.jpg.thn")));
  chosen = dir.File("sub/small.png");
  album.module.NewEntryCommand();
  EXPECT_EQ(album.Entry("2").ImageFile, dir.File("sub/small.png")) << "a subfolder keeps its path";
  EXPECT_FALSE(album.Entry("2").Local);
  EXPECT_EQ(album.list->count(), 2);
  // An empty path adds no photo.
  chosen.clear(); // the dialog was cancelled
  album.module.NewEntryCommand();
  EXPECT_EQ(album.list->count(), 2);

  ASSERT_TRUE(album.module.SaveToFile(path, false));
  const std::string saved = dir.Read("photo.dat");
  EXPECT_NE(saved.find("<!--*NBIMG*wide.jpg*--><!--*NBL*true*-->"), std::string::npos) << saved;
}

} // namespace
