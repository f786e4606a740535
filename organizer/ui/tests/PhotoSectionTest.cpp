// The album's "New" with several pictures at once, through the window: every
// photo is listed at once and the last one chosen, the thumbnails follow from
// the work pool while the window answers, only the last picture is shown, and
// thumbnails that cannot be kept beside their pictures are reported once.
#include "organizer/ui/sections/PhotoSection.h"

#include "notebook/NbThumbnail.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/ui/tests/BookFixture.h"
#include "skin/qt/QVCtrl.h"
#include "testsupport/QtTestApp.h"

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct TAlbumBook {
  TBook book;
  TempDir pictures;
  std::vector<std::string> files;
  TNbThnModule *module = nullptr;

  // count pictures of 1200 x 900, each of its own colour.
  explicit TAlbumBook(int count) {
    for (int i = 0; i < count; ++i) {
      QImage image(1200, 900, QImage::Format_RGB32);
      image.fill(QColor(40 + 20 * i, 200 - 20 * i, 90));
      files.push_back(pictures.File("photo" + std::to_string(i) + ".jpg"));
      EXPECT_TRUE(image.save(QString::fromStdString(files.back()), "JPEG"));
    }
  }
  bool Open() {
    if (!book.Show()) return false;
    book.form->CoverOpen();
    book.ClickArea("LeftMap", "photo");
    module = dynamic_cast<TNbThnModule *>(book.form->Module("photo"));
    return module != nullptr;
  }
  void Add() {
    book.openFiles = files;
    Click(book.Child("NewPhoto"), QPoint(3, 3));
  }
  QImage Thumbnail(int row) {
    auto *list = book.Child<TQVThnListBox>("ThnList");
    const auto *photo = dynamic_cast<const TNbThnObject *>(list->ItemObject(row));
    return photo ? list->Images->Image(photo->ThumbIndex) : QImage();
  }
};

TEST(PhotoSection, SeveralPhotosAreListedAtOnceAndTheirThumbnailsFollow) {
  TAlbumBook album(4);
  ASSERT_TRUE(album.Open());
  auto *list = album.book.Child<TQVCustomListBox>("ThnList");
  auto *image = album.book.Child<QLabel>("PhotoImage");
  // The window's events while the thumbnails are made.
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += album.module->MakingThumbnails(); });
  ticker.start(0);
  album.Add();
  EXPECT_EQ(list->count(), 4) << "listed before their thumbnails are made";
  EXPECT_EQ(album.module->CurrentId(), "4");
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_TRUE(album.module->MakingThumbnails());
  ASSERT_TRUE(WaitFor([&] { return !album.module->MakingThumbnails(); }, 30000));
  EXPECT_GT(ticks, 0) << "the window did not answer while the thumbnails were made";

  for (int row = 0; row < 4; ++row) {
    const QImage thumbnail = album.Thumbnail(row);
    ASSERT_EQ(thumbnail.size(), QSize(80, 80)) << row;
    // 1200 x 900 fitted into 80 x 80 is 80 x 60: the middle has the colour.
    EXPECT_NEAR(qRed(thumbnail.pixel(40, 40)), 40 + 20 * row, 8) << row;
    EXPECT_TRUE(NbReadThn(album.files[std::size_t(row)] + ".thn", 80, 80).has_value()) << row;
  }
  // The last photo's picture, decoded away from the window thread.
  ASSERT_TRUE(WaitFor([&] { return !image->pixmap().isNull(); }, 10000));
  const QImage shown = image->pixmap().toImage();
  EXPECT_NEAR(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 40 + 20 * 3, 8);
  EXPECT_NEAR(shown.width() * 3, shown.height() * 4, 4) << "fitted, its sides kept";
  EXPECT_TRUE(album.book.messages.empty());

  album.book.ClickArea("TabMap", "notes"); // the album closes and saves
  const std::string saved = album.book.data.Read("photo.dat");
  for (const std::string &file : album.files)
    EXPECT_NE(saved.find(file), std::string::npos) << file;
}

TEST(PhotoSection, ThumbnailsThatCannotBeKeptAreReportedOnceAndStillShown) {
  TAlbumBook album(3);
  // A folder where each ".thn" file would go: none can be written.
  for (const std::string &file : album.files)
    std::filesystem::create_directory(file + ".thn");
  ASSERT_TRUE(album.Open());
  album.Add();
  ASSERT_TRUE(WaitFor([&] { return !album.module->MakingThumbnails(); }, 30000));
  EXPECT_EQ(album.book.messages, std::vector<std::string>{"Unable to save thumbnail!"});
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(album.Thumbnail(row).size(), QSize(80, 80)) << row;
}

TEST(PhotoSection, APictureThatCannotBeReadGetsTheUnreadableThumbnail) {
  TAlbumBook album(1);
  album.files.push_back(album.pictures.Write("broken.jpg", "\xFF\xD8\xFF not a picture"));
  ASSERT_TRUE(album.Open());
  album.Add();
  ASSERT_TRUE(WaitFor([&] { return !album.module->MakingThumbnails(); }, 30000));
  auto *list = album.book.Child<TQVCustomListBox>("ThnList");
  ASSERT_EQ(list->count(), 2);
  const auto *broken = dynamic_cast<const TNbThnObject *>(list->ItemObject(1));
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->ThumbIndex, nbUnreadableIcon);
  // The broken picture is the one shown: the viewer shows the unreadable icon.
  auto *image = album.book.Child<QLabel>("PhotoImage");
  ASSERT_TRUE(WaitFor([&] { return !image->pixmap().isNull(); }, 10000));
  EXPECT_TRUE(album.book.messages.empty());
}

} // namespace
