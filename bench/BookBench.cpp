// The organizer's book through its real window (offscreen), in three parts
// that BookBench.sh runs and sets beside their outside references:
//   --diary DAYS SWITCHES
//       ten years of diary days (DAYS entries, one a day up to yesterday, of
//       RTF with formatting, lists and now and then a picture); the calendar's
//       day clicked SWITCHES times, over every year, each switch timed from the
//       click until the entry shows in the editor, the list follows and the
//       window has painted; every tenth switch leaves a day typed into, which
//       the switch stores. Prints "median_ms p90_ms max_ms switches".
//   --find DIR MODE TEXT [--no-kept-texts | --password P]
//       DIR/notes.dat (find_bench --make) in the Notes section; a find typed
//       (the text, then Enter) the moment the book has opened, and the same
//       find once the texts for finding are made. Prints "soon_ms later_ms
//       matches", each the best of three openings. The notes come with the
//       texts for finding that an earlier opening kept beside them
//       (DIR/notes.dat.find, made by a first opening when missing), or with
//       --no-kept-texts without. With --password the notes are under the
//       strong cipher and password P (DIR/strong.dat, made from notes.dat
//       when missing, with its kept texts in DIR/strong.dat.find), the
//       password given as entered when the book opened.
//   --photos FILE...
//       the pictures added to the album at once through its "New" area, timed
//       from the click until the last thumbnail is in the list, while a 10 ms
//       timer records how late the window's event loop runs it, until the last
//       photo's picture shows too. Prints "total_ms max_gap_ms photos".
// Every part checks what the window shows and fails (exit 1) when it is wrong.
#include "bench/NotesCorpus.h"
#include "notebook/NbData.h"
#include "notebook/NbFind.h"
#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/ui/sections/DiarySection.h"
#include "organizer/ui/sections/NotebookSection.h"
#include "organizer/ui/tests/BookFixture.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs what the last input left to do: posted events, then the paint of
// every widget it changed.
void Finish() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

int Fail(const std::string &what) {
  std::fprintf(stderr, "book_bench: %s\n", what.c_str());
  return 1;
}

// ---- the diary ---------------------------------------------------------------

std::string SmallPngHex() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toHex().toStdString();
}

std::string DayHeading(const QDate &day) {
  return "Day " + DiaryId(day);
}

// The cell of day in the calendar's month view, by its number: the view
// shows the month of shown with the end of the month before in its first row
// and the start of the next in its last rows. A day of the month shown is
// the first cell of its number up to the 14th and the last one after; a day
// of the next month the last one, of the month before the first.
QModelIndex DayCell(QTableView &view, const QDate &day, const QDate &shown) {
  const QAbstractItemModel *model = view.model();
  const QString number = QString::number(day.day());
  const bool sameMonth = day.year() == shown.year() && day.month() == shown.month();
  const bool first = sameMonth ? day.day() <= 14 : day < shown;
  QModelIndex found;
  for (int row = 0; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      if (model->data(index, Qt::DisplayRole).toString() != number) continue;
      if (first && found.isValid()) continue;
      found = index;
    }
  return found;
}

int Diary(int days, int switches) {
  TBook book;
  const QDate last = QDate::currentDate().addDays(-1);
  {
    std::mt19937 rng(7);
    const std::string picture = SmallPngHex();
    TNbDataList diary;
    for (int i = days - 1; i >= 0; --i) {
      const QDate day = last.addDays(-i);
      const std::string id = DiaryId(day);
      diary.PutEntry(id, DayHeading(day), nbmKeep, 0, 0,
                     qvbench::DiaryRtf(rng, DayHeading(day), rng() % 50 == 0 ? picture : ""));
    }
    if (!diary.SaveFolder(book.data.File("diary.dat"), {}, 0)) return Fail("diary.dat not written");
  }
  if (!book.Show()) return Fail("no window");
  book.ClickArea("TabMap", "diary");
  Finish();
  auto *calendar = book.form->findChild<QCalendarWidget *>("MonthCalendar");
  auto *view = calendar ? calendar->findChild<QTableView *>("qt_calendar_calendarview") : nullptr;
  auto *editor = book.form->findChild<TQVRichEditOLE *>("DiaryRichEdit");
  TNbModule *module = book.form->Module("diary");
  if (!view || !editor || !module) return Fail("the diary's controls are missing");

  std::mt19937 rng(3);
  std::vector<double> times;
  QDate day = last;
  for (int n = 0; n < switches; ++n) {
    // Mostly a day of another month anywhere in the ten years; every third
    // switch a neighbouring day, as when a week is read through.
    const QDate next = n % 3 == 2 ? day.addDays(rng() % 2 ? 1 : -1)
                                  : last.addDays(-static_cast<int>(rng() % std::uint32_t(days)));
    if (next == day || next > last || next < last.addDays(-(days - 1))) continue;
    if (n % 10 == 0) book.Type("DiaryRichEdit", " and more");
    // A neighbouring day is clicked where the month shown has it, also in the
    // next month's or the last month's cells; for others the page turns first.
    if (n % 3 != 2) calendar->setCurrentPage(next.year(), next.month());
    Finish();
    const QModelIndex cell =
        DayCell(*view, next, QDate(calendar->yearShown(), calendar->monthShown(), 1));
    if (!cell.isValid()) return Fail("no cell for " + DiaryId(next));
    const QPoint at = view->visualRect(cell).center();
    const Clock::time_point start = Clock::now();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Finish();
    times.push_back(MsSince(start));
    day = next;
    if (calendar->selectedDate() != day) return Fail("the calendar did not take " + DiaryId(day));
    if (module->CurrentId() != DiaryId(day)) return Fail("the entry is not " + DiaryId(day));
    if (!editor->toPlainText().startsWith(QString::fromStdString(DayHeading(day))))
      return Fail("the editor does not show " + DiaryId(day));
    if (calendar->dateTextFormat(day).fontWeight() != QFont::Bold)
      return Fail(DiaryId(day) + " is not bold");
  }
  book.ClickArea("TabMap", "diary"); // saves what was typed
  if (!book.messages.empty()) return Fail(book.messages.front());
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) { return times[std::size_t(q * double(times.size() - 1))]; };
  std::printf("%.2f %.2f %.2f %zu\n", at(0.5), at(0.9), times.back(), times.size());
  return 0;
}

// ---- find --------------------------------------------------------------------

bool TextsMade(TNbModule &module) {
  const TNbData &notes = module.DataList().Folders(0);
  for (int i = 0; i < notes.Count(); ++i)
    if (!notes.Items(i)->Content.FindText()) return false;
  return true;
}

// The notes' file in DIR: notes.dat, or under a password strong.dat.
std::string NotesFile(const std::string &dir, const TNbPassword *password) {
  return dir + (password ? "/strong.dat" : "/notes.dat");
}

// The book with DIR's notes; with kept, the texts for finding kept beside
// them as an earlier opening wrote them.
bool OpenNotes(TBook &book, const std::string &dir, bool kept, const TNbPassword *password) {
  const std::string notes = NotesFile(dir, password);
  book.dataPassword = password;
  std::filesystem::copy_file(notes, book.data.File("notes.dat"));
  if (kept) std::filesystem::copy_file(notes + ".find", book.data.File("notes.dat.find"));
  if (!book.Show()) return false;
  book.ClickArea("TabMap", "notes"); // opens the book: every file is read
  return true;
}

int Find(const std::string &dir, const std::string &modeName, const std::string &text, bool kept,
         const TNbPassword *password) {
  const TNbSearchKeywords mode = modeName == "all" ? nbsAll : modeName == "any" ? nbsAny : nbsExact;
  const std::string notesFile = NotesFile(dir, password);
  if (password && !std::filesystem::exists(notesFile)) {
    TNbDataList list;
    list.LoadFolder(dir + "/notes.dat", 0);
    list.Password = password->Text;
    list.Cipher = password->Cipher;
    if (!list.SaveFolder(notesFile + ".part", {}, 0))
      return Fail("the strong notes were not written");
    std::filesystem::rename(notesFile + ".part", notesFile);
  }
  if (kept && !std::filesystem::exists(notesFile + ".find")) {
    // The first opening: its texts are made, then kept beside the notes.
    TBook first;
    if (!OpenNotes(first, dir, false, password)) return Fail("no window");
    if (!WaitFor([&] { return std::filesystem::exists(first.data.File("notes.dat.find")); }, 60000))
      return Fail("the texts for finding were not kept");
    Settle(100);
    std::filesystem::copy_file(first.data.File("notes.dat.find"), notesFile + ".find");
  }
  double soon = 1e300, later = 1e300;
  int matches = -1;
  for (int run = 0; run < 3; ++run) {
    TBook book;
    if (!OpenNotes(book, dir, kept, password)) return Fail("no window");
    auto *notes = dynamic_cast<TNotebookSection *>(book.form->Section("notes"));
    if (!notes) return Fail("no notes");
    notes->SetSearchKeywords(mode);
    QLineEdit *search = notes->SearchEdit();
    search->setText(QString::fromUtf8(text.c_str()));
    const auto find = [&] {
      const Clock::time_point start = Clock::now();
      QTest::keyClick(search, Qt::Key_Return);
      Finish();
      return MsSince(start);
    };
    soon = std::min(soon, find());
    const int found = notes->List()->count();
    if (matches >= 0 && found != matches) return Fail("the finds disagree");
    matches = found;
    if (!WaitFor([&] { return TextsMade(*notes->Module()); }, 60000))
      return Fail("the texts for finding were never made");
    Settle(100);
    later = std::min(later, find());
    if (notes->List()->count() != matches) return Fail("a later find found other notes");
    if (!book.messages.empty()) return Fail(book.messages.front());
  }
  std::printf("%.1f %.1f %d\n", soon, later, matches);
  return 0;
}

// ---- photos ------------------------------------------------------------------

int Photos(const std::vector<std::string> &files) {
  TBook book;
  book.openFiles = files;
  if (!book.Show()) return Fail("no window");
  book.form->CoverOpen();
  book.ClickArea("LeftMap", "photo");
  Finish();
  auto *module = dynamic_cast<TNbThnModule *>(book.form->Module("photo"));
  auto *list = book.form->findChild<TQVCustomListBox *>("ThnList");
  if (!module || !list) return Fail("no album");

  // How late a 10 ms timer comes: the longest the window did not answer.
  QElapsedTimer since;
  double maxGap = 0;
  const Clock::time_point start = Clock::now();
  QTimer ticker;
  ticker.setInterval(10);
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    maxGap = std::max(maxGap, double(since.nsecsElapsed()) / 1e6 - 10);
    since.restart();
  });
  ticker.start();
  since.start();
  Click(book.form->findChild<QWidget *>("NewPhoto"), QPoint(3, 3));
  // The window's own event loop, idle between events as a program's is,
  // until the last thumbnail is in the list (or ten minutes pass).
  QEventLoop loop;
  const auto quitWhenDone = [&] {
    if (!module->MakingThumbnails()) loop.quit();
  };
  QObject::connect(module, &TNbThnModule::ThumbnailProgress, &loop, quitWhenDone);
  QTimer::singleShot(0, &loop, quitWhenDone);
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);
  loop.exec();
  const bool done = !module->MakingThumbnails();
  const double total = MsSince(start);
  // The gaps are watched on until the last photo's picture shows too.
  auto *image = book.form->findChild<QLabel *>("PhotoImage");
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!image || !image->pixmap().isNull()) loop.quit();
  });
  poll.start(5);
  loop.exec();
  maxGap = std::max(maxGap, double(since.nsecsElapsed()) / 1e6 - 10);
  ticker.stop();
  if (!image || image->pixmap().isNull()) return Fail("the last photo's picture never showed");
  if (!done) return Fail("the thumbnails never came");
  if (list->count() != int(files.size()))
    return Fail("the album lists " + std::to_string(list->count()) + " photos");
  // Every photo has its own thumbnail, not the blank or unreadable one.
  const TNbData &photos = module->DataList().Folders(0);
  for (int i = 0; i < photos.Count(); ++i) {
    const auto *photo = dynamic_cast<const TNbThnObject *>(photos.Items(i));
    if (!photo || photo->ThumbIndex <= nbUnreadableIcon) return Fail("a photo has no thumbnail");
    const QImage thumbnail = static_cast<TQVThnListBox *>(list)->Images->Image(photo->ThumbIndex);
    if (thumbnail.size() != QSize(80, 80) || thumbnail.pixel(40, 40) == qRgb(255, 255, 255))
      return Fail("the thumbnail of " + photo->ImageFile + " is blank");
  }
  if (!book.messages.empty()) return Fail(book.messages.front());
  std::printf("%.1f %.1f %zu\n", total, maxGap, files.size());
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--diary")
    return Diary(std::stoi(args[1]), std::stoi(args[2]));
  if (args.size() >= 4 && args[0] == "--find") {
    if (args.size() == 4) return Find(args[1], args[2], args[3], true, nullptr);
    if (args.size() == 5 && args[4] == "--no-kept-texts")
      return Find(args[1], args[2], args[3], false, nullptr);
    if (args.size() == 6 && args[4] == "--password") {
      const TNbPassword password{args[5], TNbCipher::Strong};
      return Find(args[1], args[2], args[3], true, &password);
    }
  }
  if (args.size() >= 2 && args[0] == "--photos")
    return Photos(std::vector<std::string>(args.begin() + 1, args.end()));
  std::fputs("usage: book_bench --diary DAYS SWITCHES |"
             " --find DIR exact|all|any TEXT [--no-kept-texts | --password P] |"
             " --photos FILE...\n",
             stderr);
  return 2;
}
