// The organizer window on the default skin with a temporary data folder: the
// cover, every tab opening and saving its section, the first opening reading
// the files, closing the book and the window, and files that cannot be read.
#include "organizer/ui/MainForm.h"

#include "organizer/ui/tests/BookFixture.h"

#include "foundation/QVHost.h"
#include "notebook/NbData.h"
#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbThnModule.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/EditorMenu.h"
#include "organizer/ui/PhotoFullForm.h"
#include "organizer/ui/sections/BookSection.h"
#include "organizer/ui/sections/DiarySection.h"
#include "organizer/ui/sections/NotebookSection.h"
#include "organizer/ui/sections/PhotoSection.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageCtrl.h"
#include "skin/qt/QVImageMap.h"
#include "spell/qt/LiveSpelling.h"
#include "spell/qt/SpellDialog.h"
#include "spell/qt/ThesaurusDialog.h"
#include "spell/qt/tests/SpellWidgetSupport.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one entry in the data files' format: comment tags carrying the id, the title and a colour
// name, then an RTF body whose only text is the title, with lines ending in CRLF. For example,
// Record("1", "Apples") gives entry "1", which the notes list shows as "Apples".
std::string Record(const std::string &id, const std::string &title) {
  return "<!--*NB*" + id + "*--><!--*NBT*" + title + "*--><!--*NBC*clBlack*-->\r\n" +
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + title + "\\par}\r\n";
}

// The list's captions, "|" between them.
std::string Captions(const TQVCustomListBox &list) {
  // A "|" goes before every item but the first, so an empty list gives "" and two items give
  // "A|B". This lets a test compare a whole list in one string.
  std::string out;
  for (int i = 0; i < list.count(); ++i)
    out += (i ? "|" : "") + list.ItemText(i);
  return out;
}

// A plain list's lines, "|" between them.
std::string Lines(const QListWidget &list) {
  // Same joining as Captions, for a plain QListWidget such as the reminder list.
  std::string out;
  for (int i = 0; i < list.count(); ++i)
    out += (i ? "|" : "") + list.item(i)->text().toStdString();
  return out;
}

// Before any tab is pressed, the window is the closed cover: 320 x 480, the cover map shown, the
// inside panel hidden, the cover's own clock in use and no section current.
TEST(MainForm, TheCoverShowsFirstWithItsClockAndAreas) {
  TBook book;
  ASSERT_TRUE(book.Show());
  EXPECT_TRUE(book.form->isVisible());
  EXPECT_FALSE(book.form->BookOpen());
  EXPECT_EQ(book.form->size(), QSize(320, 480));
  EXPECT_TRUE(book.Child("CoverMap")->isVisible());
  EXPECT_FALSE(book.Child("InsidePanel")->isVisible());
  EXPECT_EQ(static_cast<QWidget *>(book.form->ShownClock()), book.Child("Clock"));
  // Reading the data files waits until the book first opens, so a window that only shows its cover
  // reads nothing.
  EXPECT_TRUE(book.form->LoadPending()) << "the files are read when the book opens";
  EXPECT_EQ(book.form->CurrentSection(), "");
  auto *cover = book.Child<TQVCustomImageMap>("CoverMap");
  EXPECT_GE(cover->IndexOfArea("clockonly"), 0);
  // The clock-only area only calls the fixture's handler, which counts the calls, so one click
  // must give a count of 1.
  book.ClickArea("CoverMap", "clockonly");
  EXPECT_EQ(book.clockOnly, 1);
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-cover"));
}

// A skin name the program folder does not hold makes Show return false, and the window stays
// hidden.
TEST(MainForm, AMissingSkinShowsNothing) {
  TBook book;
  book.settings.Skin = "missing.pwr";
  EXPECT_FALSE(book.Show());
  EXPECT_FALSE(book.form->isVisible());
}

// One tab to press. Map and Area are the area clicked, Section is the name CurrentSection must
// report, Panel is the widget that must show, and Name only names the test case.
struct TTabCase {
  const char *Name;
  const char *Map;
  const char *Area;
  const char *Section;
  const char *Panel;
  const char *Editor; // typed into, then found in File; null: nothing is saved
  const char *File;
};

class MainFormTabs : public testing::TestWithParam<TTabCase> {};

// Tabs toggle. The first click opens the book (640 x 480, with the inside clock in place of the
// cover's) and the section. The second click releases the tab, which saves and closes the section
// while the book stays open.
TEST_P(MainFormTabs, AClickOpensTheSectionAndASecondSavesAndClosesIt) {
  const TTabCase &c = GetParam();
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea(c.Map, c.Area);
  EXPECT_TRUE(book.form->BookOpen());
  EXPECT_EQ(book.form->size(), QSize(640, 480));
  EXPECT_EQ(static_cast<QWidget *>(book.form->ShownClock()), book.Child("ClockInside"));
  EXPECT_EQ(book.form->CurrentSection(), c.Section);
  EXPECT_TRUE(book.Child(c.Panel)->isVisible());
  if (c.Editor) {
    EXPECT_TRUE(book.Child(c.Editor)->isVisible());
    book.Type(c.Editor, "Zanzibar42");
    // Checking that the text is not yet on disk proves that the later find comes from releasing
    // the tab, not from the typing.
    EXPECT_FALSE(book.data.Read(c.File).find("Zanzibar42") != std::string::npos)
        << "written before the tab was released";
  }
  book.ClickArea(c.Map, c.Area);
  EXPECT_EQ(book.form->CurrentSection(), "");
  EXPECT_FALSE(book.Child(c.Panel)->isVisible());
  EXPECT_TRUE(book.form->BookOpen());
  if (c.Editor) {
    EXPECT_NE(book.data.Read(c.File).find("Zanzibar42"), std::string::npos) << c.File;
    EXPECT_FALSE(book.Child(c.Editor)->isVisible());
  }
  // Cases with a file but no editor (the reminder) must still create their file when the tab
  // closes.
  if (c.File && !c.Editor) {
    EXPECT_TRUE(std::filesystem::exists(book.data.File(c.File))) << c.File;
  }
  // gtest streams the message only when the check fails, and then the vector is not empty, so
  // front() is never read from an empty vector.
  EXPECT_TRUE(book.messages.empty()) << book.messages.front();
}

// The last argument names each case after its Name field, so a failure report names the tab rather
// than an index.
INSTANTIATE_TEST_SUITE_P(
    EveryTab, MainFormTabs,
    testing::Values(
        TTabCase{"Diary", "TabMap", "diary", "diary", "Diary", "DiaryRichEdit", "diary.dat"},
        TTabCase{"Notes", "TabMap", "notes", "notes", "Notes", "NotesRichEdit", "notes.dat"},
        TTabCase{"Address", "TabMap", "address", "address", "Address", "AddressRichEdit",
                 "address.dat"},
        TTabCase{"Reminder", "TabMap", "reminder", "reminder", "ReminderLeft", nullptr, "rem.dat"},
        TTabCase{"Help", "TabMap", "help", "help", "Help", nullptr, nullptr}),
    [](const testing::TestParamInfo<TTabCase> &tab) { return std::string(tab.param.Name); });

// The album opens from the left page and releases the notes tab. Minimizing keeps the album as the
// current section, and pressing a tab then closes the album and releases its area.
TEST(MainForm, TheAlbumOpensOnTheLeftPageStaysOpenWhenMinimizedAndATabClosesIt) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  book.ClickArea("LeftMap", "photo");
  EXPECT_EQ(book.form->CurrentSection(), "photo");
  EXPECT_TRUE(book.Child("PhotoPanel")->isVisible());
  EXPECT_EQ(book.Child<TQVCustomImageMap>("TabMap")->GetAreaStateByName("notes"),
            TAreaState::arsOff)
      << "the album releases the tabs";
  book.ClickArea("LeftMap", "mini");
  EXPECT_TRUE(book.form->isMinimized());
  EXPECT_EQ(book.form->CurrentSection(), "photo");
  book.ClickArea("TabMap", "diary");
  EXPECT_EQ(book.form->CurrentSection(), "diary");
  // isVisibleTo asks about the panel relative to the form, so the answer does not depend on the
  // minimized window's own state.
  EXPECT_FALSE(book.Child("PhotoPanel")->isVisibleTo(book.form));
  EXPECT_EQ(book.Child<TQVCustomImageMap>("LeftMap")->GetAreaStateByName("photo"),
            TAreaState::arsOff);
}

TEST(MainForm, PrintSaysTheAlbumDoesNotPrint) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  std::string asked;
  // The handler records which dialog opened and rejects it, so the print area's dialog ends
  // without any printing.
  WhenDialogShows([&](QDialog &dialog) {
    asked = dialog.objectName().toStdString();
    dialog.reject();
  });
  book.ClickArea("FontMap", "print");
  EXPECT_EQ(asked, "PrintForm") << "the notes print";
  // While the notes show, the print area opens its dialog and adds no message. The album's refusal
  // must come only once the album shows.
  EXPECT_TRUE(book.messages.empty()) << "the album's message while the notes show";
  book.ClickArea("LeftMap", "photo");
  book.ClickArea("FontMap", "print");
  // With the album shown, print adds exactly one message and, unlike the notes, opens no dialog.
  EXPECT_EQ(book.messages,
            std::vector<std::string>{"Print option is not available in Photo Album!"});
}

// Pressing another tab or area saves the section that was open: the diary's text is on disk once
// notes open, and the notes' text once the album opens.
TEST(MainForm, PressingAnotherTabSavesTheSectionThatWasOpen) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "diary");
  book.Type("DiaryRichEdit", "Rainyday");
  book.ClickArea("TabMap", "notes");
  EXPECT_EQ(book.form->CurrentSection(), "notes");
  EXPECT_NE(book.data.Read("diary.dat").find("Rainyday"), std::string::npos);
  book.Type("NotesRichEdit", "Shopping");
  book.ClickArea("LeftMap", "photo");
  EXPECT_EQ(book.form->CurrentSection(), "photo");
  EXPECT_NE(book.data.Read("notes.dat").find("Shopping"), std::string::npos);
}

// Three files are written before Show. The first opening reads all of them, so even the lists of
// sections not shown are filled, and help has topics with no file written.
TEST(MainForm, TheFirstOpeningReadsEveryFileAndLaterOnesOnlyWhatChanged) {
  TBook book;
  book.data.Write("notes.dat", Record("1", "Apples") + Record("2", "Pears"));
  book.data.Write("address.dat", Record("1", "Ada Lovelace"));
  book.data.Write("diary.dat", Record("2020/01/02", "New year"));
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  EXPECT_FALSE(book.form->LoadPending());
  EXPECT_EQ(Captions(*book.Child<TQVCustomListBox>("NotesListBox")), "Apples|Pears");
  EXPECT_EQ(Captions(*book.Child<TQVCustomListBox>("AddressListBox")), "Ada Lovelace");
  EXPECT_NE(Captions(*book.Child<TQVCustomListBox>("DiaryListBox")).find("New year"),
            std::string::npos);
  EXPECT_GT(book.Child<TQVCustomListBox>("HelpListBox")->count(), 0) << "the built-in topics";

  // Later openings read no file again; one that another device changed on
  // disk meanwhile is merged in, by entry: Pears went there, Figs came.
  book.data.Write("notes.dat", Record("1", "Apples") + Record("9", "Figs"));
  // Closing the book and pressing a tab again is a later opening. The file was rewritten while the
  // book was open, so after the merge entry 1 stays, entry 2 is gone and entry 9 is new, giving
  // "Apples|Figs".
  book.form->CloseBook();
  book.form->PressTab("notes");
  EXPECT_EQ(Captions(*book.Child<TQVCustomListBox>("NotesListBox")), "Apples|Figs");
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-open-notes"));
}

// Opening doubles the width to the left, so the window's position moves by (-320, 0) and the cover
// stays in place. Closing the covers restores both the position and the 320 x 480 size, and saves
// the typed address.
TEST(MainForm, CloseCoversSavesAndReturnsToTheCover) {
  TBook book;
  ASSERT_TRUE(book.Show());
  const QPoint coverPos = book.form->pos();
  book.ClickArea("TabMap", "address");
  EXPECT_EQ(book.form->pos(), coverPos - QPoint(320, 0)) << "the book grows to the left";
  book.Type("AddressRichEdit", "Baker Street");
  book.ClickArea("LeftMap", "coverclose");
  EXPECT_FALSE(book.form->BookOpen());
  EXPECT_EQ(book.form->size(), QSize(320, 480));
  EXPECT_EQ(book.form->pos(), coverPos);
  EXPECT_TRUE(book.Child("CoverMap")->isVisible());
  EXPECT_EQ(static_cast<QWidget *>(book.form->ShownClock()), book.Child("Clock"));
  EXPECT_NE(book.data.Read("address.dat").find("Baker Street"), std::string::npos);
}

TEST(MainForm, ExitSavesTheSectionAndTheSettingsAndTheWindowGoes) {
  TBook book;
  ASSERT_TRUE(book.Show());
  // The fixture keeps the form in a QPointer (`data()`, `isNull()`), so the spy can count Closed
  // and the test can later see the window deleted.
  QSignalSpy closed(book.form.data(), &TOrganizerWindow::Closed);
  book.ClickArea("TabMap", "diary");
  book.Type("DiaryRichEdit", "Goodbye");
  // ShowLogo is changed in memory just before exit. Reading it back from a fresh settings object
  // below proves that exit wrote the settings file.
  book.settings.ShowLogo = false;
  book.ClickArea("ExitMap", "exit");
  EXPECT_EQ(closed.count(), 1);
  EXPECT_NE(book.data.Read("diary.dat").find("Goodbye"), std::string::npos);
  // Deletion through deleteLater waits in the event queue. Delivering the posted DeferredDelete
  // events runs it, which clears the QPointer.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(book.form.isNull()) << "the window deletes itself";
  TPwSettings stored(book.settings.ProgramDir());
  EXPECT_TRUE(stored.ReadAll());
  EXPECT_FALSE(stored.ShowLogo) << "the settings were written";
}

// The save area first asks for confirmation, and the handler accepts it. The about area also saves
// without closing: "KeptMore" shows that the second typing went into the same entry and reached
// the disk, while notes stay current.
TEST(MainForm, AboutAndSaveAreasSaveTheSection) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  book.Type("NotesRichEdit", "Kept");
  WhenDialogShows([](QDialog &dialog) { dialog.accept(); }); // "Save all data"
  book.ClickArea("SaveMap", "save");
  EXPECT_NE(book.data.Read("notes.dat").find("Kept"), std::string::npos);
  book.Type("NotesRichEdit", "More");
  book.ClickArea("ExitMap", "about");
  EXPECT_EQ(book.about, 1);
  EXPECT_NE(book.data.Read("notes.dat").find("KeptMore"), std::string::npos);
  EXPECT_EQ(book.form->CurrentSection(), "notes");
}

// The launcher under the left page runs the programs of the settings (a
// folder opens in the file manager) and the Download Assistant.
TEST(MainForm, TheLauncherRunsTheConfiguredPrograms) {
  // Three shell scripts stand for the programs, and the explore setting gets the folder itself.
  TBook book;
  const TempDir programs;
  for (const char *name : {"dialer", "calculator", "player"})
    programs.Write(name, "#!/bin/sh\n");
  book.settings.LaunchDial = programs.File("dialer");
  book.settings.LaunchCalc = programs.File("calculator");
  book.settings.LaunchPlay = programs.File("player");
  book.settings.LaunchExplore = programs.Path();
  for (const char *name : {"dialer", "calculator", "player"})
    ASSERT_EQ(::chmod(programs.File(name).c_str(), 0755), 0);
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  QWidget *launcher = book.Child("LaunchMap");
  EXPECT_TRUE(launcher->isVisible());
  // The launcher shows on the open book with a fixed 231 x 40 size.
  EXPECT_EQ(launcher->size(), QSize(231, 40));
  // Five clicks: the three programs go to the fixture's `ran` in order, the folder goes to
  // `opened`, and the assistant area adds to its counter.
  for (const char *area : {"dial", "calc", "play", "explore", "fetchmate"})
    book.ClickArea("LaunchMap", area);
  EXPECT_EQ(book.ran,
            (std::vector<std::string>{programs.File("dialer"), programs.File("calculator"),
                                      programs.File("player")}));
  EXPECT_EQ(book.opened, std::vector<std::string>{programs.Path()});
  EXPECT_EQ(book.assistant, 1);
  // Areas are numbered from 0, so index 4 is the fifth area, the assistant, and it is the only
  // launcher area with a hint.
  EXPECT_EQ(book.Child<TQVCustomImageMap>("LaunchMap")->Area(4).AreaHint,
            "Launch Download Assistant");
}

// The bold area formats the selection of the shown section's editor. Help is read-only, so opening
// it disables the area, and closing help with its tab again makes the area usable (arsOff).
TEST(MainForm, TheBoldAreaFormatsTheSelectionOfTheShownSection) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  book.Type("NotesRichEdit", "Heavy");
  auto *editor = book.Child<TQVRichEditOLE>("NotesRichEdit");
  editor->selectAll();
  book.ClickArea("FontMap", "b");
  EXPECT_EQ(editor->textCursor().charFormat().fontWeight(), QFont::Bold);
  book.ClickArea("TabMap", "help");
  EXPECT_EQ(book.Child<TQVCustomImageMap>("FontMap")->GetAreaStateByName("b"),
            TAreaState::arsDisabled)
      << "help is read-only";
  book.ClickArea("TabMap", "help");
  EXPECT_EQ(book.Child<TQVCustomImageMap>("FontMap")->GetAreaStateByName("b"), TAreaState::arsOff);
}

// Every setting is changed before Show, so the modules must take them when they are built.
// Otherwise the defaults would show.
TEST(MainForm, TheSettingsReachTheSections) {
  TBook book;
  book.settings.WordWrap = false;
  book.settings.DeleteConfirmation = false;
  book.settings.DiarySortAsc = false;
  book.settings.ImageBestFit = false;
  book.settings.REFont.Name = "DejaVu Serif";
  book.settings.REFont.Size = 14;
  book.settings.REFont.Style = fsItalic;
  ASSERT_TRUE(book.Show());
  for (const char *section : {"diary", "notes", "address", "help"}) {
    SCOPED_TRACE(section);
    // Help's topics always wrap.
    EXPECT_EQ(book.form->Module(section)->WordWrap(), std::string(section) == "help");
    if (std::string(section) != "help") {
      EXPECT_FALSE(book.form->Module(section)->DeleteConfirmation);
      ASSERT_TRUE(book.form->Module(section)->DefaultFont.has_value());
      EXPECT_EQ(book.form->Module(section)->DefaultFont->Font.family(), "DejaVu Serif");
      EXPECT_TRUE(book.form->Module(section)->DefaultFont->Font.italic());
      EXPECT_EQ(book.form->Module(section)->DefaultFont->Font.pointSize(), 14);
    }
  }
  // DiarySortAsc false turns into the list's descending diary sort.
  EXPECT_EQ(book.Child<TQVCustomListBox>("DiaryListBox")->SortStyle(),
            TQVSortStyle::soDiaryDescending);
  // The photo module is cast to the thumbnail module type to reach BestFit, which must follow
  // ImageBestFit = false.
  EXPECT_FALSE(static_cast<TNbThnModule *>(book.form->Module("photo"))->BestFit());
  EXPECT_TRUE(book.form->Module("help")->ReadOnly);
}

// A program directory with the default skin and a logo of one colour.
void WriteProgramWithLogo(const TempDir &program, const QColor &colour) {
  // The program folder gets a copy of the default skin and a 60 x 30 BMP logo of one colour, so a
  // pixel check can tell the logo from the skin.
  std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                             program.File("default.pwr"));
  QImage logo(60, 30, QImage::Format_RGB32);
  logo.fill(colour);
  ASSERT_TRUE(logo.save(QString::fromStdString(program.File("logo.bmp")), "BMP"));
}

// The first line of logo.txt, without its CRLF, is the link, and the second line is ignored. The
// pixel (150, 260) lies inside the banner's rectangle, x 46..270 and y 205..329, so it must show
// the logo's colour.
TEST(MainForm, TheLogoShowsOnTheCoverAndOpensItsLink) {
  TBook book;
  TempDir program;
  WriteProgramWithLogo(program, QColor(0x20, 0x80, 0x40));
  program.Write("logo.txt", "https://example.org/club\r\nsecond line\r\n");
  book.programDir = program.Path();
  ASSERT_TRUE(book.Show());
  EXPECT_TRUE(book.form->HasLogo());
  EXPECT_EQ(book.form->LogoLink(), "https://example.org/club");
  auto *banner = book.Child("QVBanner2");
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(banner->geometry(), QRect(46, 205, 225, 125));
  EXPECT_EQ(QColor(PixelAt(book.form, QPoint(150, 260))), QColor(0x20, 0x80, 0x40));
  Click(banner, QPoint(10, 10));
  EXPECT_EQ(book.opened, std::vector<std::string>{"https://example.org/club"});
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-cover-logo"));
  book.form->PressTab("diary");
  // The banner belongs to the cover only: opening the book hides it, and CloseBook shows it again.
  EXPECT_FALSE(banner->isVisible()) << "the logo is on the cover only";
  book.form->CloseBook();
  EXPECT_TRUE(banner->isVisible());
}

// A right click on the cover, its clock or the logo plate offers the cover's
// menu; its logo command flips "ShowLogo" and the plate.
TEST(MainForm, TheCoverMenuShowsTheLogoPlateAndAsksForSkins) {
  // In the menu dump, a trailing "*" marks a checked item. The logo item starts checked because
  // ShowLogo is on and a logo is present.
  TBook book;
  TempDir program;
  WriteProgramWithLogo(program, Qt::darkGreen);
  book.programDir = program.Path();
  ASSERT_TRUE(book.Show());
  auto *cover = book.Child<TQVCustomImageMap>("CoverMap");
  EXPECT_EQ(cover->OutAreaHint(), "Right-click to Customize Covers");
  EXPECT_EQ(book.Child("Clock")->toolTip().toStdString(), "Right-click to Customize Covers");
  QMenu *menu = book.form->CoverMenu();
  std::string items;
  for (QAction *a : menu->actions())
    items += a->text().toStdString() + (a->isChecked() ? "*" : "") + "|";
  EXPECT_EQ(items, "Display Cover Logo Plate*|Change Cover Design|Download New Skin|");
  for (const char *surface : {"CoverMap", "Clock", "QVBanner2"}) {
    SCOPED_TRACE(surface);
    // The menu is hidden before each press, so each visibility check counts only that surface's
    // right click.
    menu->hide();
    Press(book.Child(surface), QPoint(5, 5), Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
  }
  EXPECT_TRUE(WriteScreenshot(*menu, "cover-menu"));
  menu->hide();
  auto *banner = book.Child("QVBanner2");
  // Action 0 toggles ShowLogo, its check mark and the banner together. Actions 1 and 2 only call
  // the fixture's skin-generator and assistant handlers, which count.
  menu->actions()[0]->trigger();
  EXPECT_FALSE(book.settings.ShowLogo);
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  EXPECT_FALSE(banner->isVisible());
  menu->actions()[0]->trigger();
  EXPECT_TRUE(book.settings.ShowLogo);
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_TRUE(banner->isVisible());
  menu->actions()[1]->trigger();
  menu->actions()[2]->trigger();
  EXPECT_EQ(book.skinGenerator, 1);
  EXPECT_EQ(book.assistant, 1);
  // The open book's frame is not the cover.
  book.form->PressTab("notes");
  // On the open book, a right click on the left frame must not offer the cover's menu.
  Press(book.Child("LeftBevel"), QPoint(5, 200), Qt::RightButton);
  EXPECT_FALSE(menu->isVisible());
}

// "options" saves the shown section first, then asks for the dialog.
TEST(MainForm, TheOptionsAreaSavesTheSectionAndAsksForTheDialog) {
  // The notes text is typed before the options area is pressed. The file existing afterwards
  // proves that the section was saved before the dialog was asked for.
  TBook book;
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  book.Type("NotesRichEdit", "kept before the options");
  // The bar shows on the open book, clear of the save bar and the launcher.
  auto *bar = book.Child<TQVCustomImageMap>("OptionsProMap");
  EXPECT_TRUE(bar->isVisibleTo(book.form));
  for (const char *other : {"SaveMap", "ExitMap", "LaunchMap"})
    EXPECT_FALSE(bar->geometry().intersects(book.Child(other)->geometry())) << other;
  // The bar's bottom edge must stay at least 20 pixels above the form's bottom.
  EXPECT_LE(bar->geometry().bottom(), book.form->height() - 20);
  book.ClickArea("OptionsProMap", "options");
  EXPECT_EQ(book.options, 1);
  EXPECT_TRUE(std::filesystem::exists(book.data.File("notes.dat")));
  // Options is a command, so its area returns to arsOff after the press.
  EXPECT_EQ(book.Child<TQVCustomImageMap>("OptionsProMap")->GetAreaStateByName("options"),
            TAreaState::arsOff);
}

// Another skin of the program directory loads into the open book; a missing
// one does not.
TEST(MainForm, AnotherSkinLoadsIntoTheOpenBook) {
  // The same skin is copied under two names so that loading "other.pwr" can succeed. "missing.pwr"
  // does not exist, so loading it fails.
  TBook book;
  TempDir program;
  for (const char *name : {"default.pwr", "other.pwr"})
    std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                               program.File(name));
  book.programDir = program.Path();
  ASSERT_TRUE(book.Show());
  book.form->PressTab("diary");
  EXPECT_FALSE(book.form->LoadSkin("missing.pwr"));
  EXPECT_TRUE(book.form->LoadSkin("other.pwr"));
  // Loading a skin into the open book keeps it open at 640 x 480. The new maps must still answer
  // every cover link by its number and the options area.
  EXPECT_TRUE(book.form->BookOpen());
  EXPECT_EQ(book.form->size(), QSize(640, 480));
  for (std::size_t i = 0; i < book.form->CoverLinks().size(); ++i)
    EXPECT_TRUE(book.form->Answers("CoverMap", std::to_string(i))) << i;
  EXPECT_TRUE(book.form->Answers("OptionsProMap", "options"));
}

// logo.txt without logo.bmp: no logo and no banner, and the missing picture is not reported as a
// message.
TEST(MainForm, WithoutALogoFileThereIsNoBanner) {
  TBook book;
  TempDir program;
  std::filesystem::copy_file(std::string(QV_DEFAULT_SKIN_DIR) + "/default.pwr",
                             program.File("default.pwr"));
  program.Write("logo.txt", "https://example.org/club\r\n");
  book.programDir = program.Path();
  ASSERT_TRUE(book.Show());
  EXPECT_FALSE(book.form->HasLogo());
  EXPECT_FALSE(book.Child("QVBanner2")->isVisible());
  EXPECT_TRUE(book.messages.empty());
}

// A mouse event with its own screen position, as a drag across the screen has.
void MouseAt(QWidget *w, QEvent::Type type, QPoint local, QPoint global) {
  // The global position is passed apart from the local one, so a move can reach the screen point
  // the drag gives even though the widget has not moved. A move holds the left button with no new
  // button, a press uses left, and a release leaves no button held.
  QMouseEvent e(type, QPointF(local), QPointF(global),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The press is at `global`, the move at +30,+12 and the release at +40,+15. The window ends moved
// by the release's offset, so it follows the screen position relative to the press.
TEST(MainForm, DraggingTheTabStripMovesTheWindow) {
  TBook book;
  ASSERT_TRUE(book.Show());
  const QPoint start = book.form->pos();
  auto *bevel = book.Child("TabBevel");
  const QPoint local(5, 20), global = bevel->mapToGlobal(local);
  MouseAt(bevel, QEvent::MouseButtonPress, local, global);
  MouseAt(bevel, QEvent::MouseMove, local, global + QPoint(30, 12));
  MouseAt(bevel, QEvent::MouseButtonRelease, local, global + QPoint(40, 15));
  EXPECT_EQ(book.form->pos(), start + QPoint(40, 15));
  // A move after the release must not move the window further.
  MouseAt(bevel, QEvent::MouseMove, local, global + QPoint(90, 90));
  EXPECT_EQ(book.form->pos(), start + QPoint(40, 15)) << "the drag ended with the release";
}

struct TDamagedCase {
  const char *Name;
  // The exact bytes written to notes.dat. They are compared byte for byte at the end.
  std::string Bytes;
};

// Saves one entry under a password into a temporary folder and returns the file's bytes. The
// book's reading of notes.dat must then fail on them.
std::string Enciphered() {
  TempDir dir;
  TNbDataList writer;
  writer.Password = "secret";
  writer.PutEntry("1", "Private", nbmReplace, 0, 0, "{\\rtf1 Private\\par}");
  EXPECT_TRUE(writer.SaveFolder(dir.File("notes.dat"), {}, 0));
  return dir.Read("notes.dat");
}

class MainFormDamaged : public testing::TestWithParam<TDamagedCase> {};

// One unreadable notes file: one message, the module not loaded and its editor read-only, so
// "Lost" changes nothing. Other sections load normally, and exit leaves the file exactly as
// written.
TEST_P(MainFormDamaged, TheSectionStaysReadOnlyAndItsFileUntouched) {
  TBook book;
  const std::string bytes = GetParam().Bytes;
  book.data.Write("notes.dat", bytes);
  book.data.Write("address.dat", Record("1", "Ada Lovelace"));
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  ASSERT_EQ(book.messages.size(), 1u) << "the file's failure is told once";
  EXPECT_FALSE(book.form->Module("notes")->Loaded());
  auto *editor = book.Child<TQVRichEditOLE>("NotesRichEdit");
  EXPECT_TRUE(editor->isReadOnly());
  book.Type("NotesRichEdit", "Lost");
  book.ClickArea("TabMap", "address");
  EXPECT_EQ(Captions(*book.Child<TQVCustomListBox>("AddressListBox")), "Ada Lovelace")
      << "the other sections load";
  book.ClickArea("ExitMap", "exit");
  EXPECT_EQ(book.data.Read("notes.dat"), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MainFormDamaged,
    testing::Values(TDamagedCase{"EncipheredWithAnotherPassword", Enciphered()},
                    TDamagedCase{"NotADataFile", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}),
    [](const testing::TestParamInfo<TDamagedCase> &file) { return std::string(file.param.Name); });

// Every area of the book's table as the program's documentation lists it
// (written from that table, not from the code's): each lies on its map with
// its hint, and a press reaches a handler. The areas of features still to
// come (printing, backup and restore, import and export, the options, the
// reminder editor) are on their maps and listed apart.
TEST(MainForm, EveryAreaOfTheBooksTableIsOnItsMapAndAnswered) {
  struct Row {
    const char *Map, *Area, *Hint;
  };
  // Rows with an empty hint require that area to carry no hint, not just any hint.
  const Row rows[] = {
      {"TabMap", "diary", "Open diary"},
      {"TabMap", "notes", "Open notes"},
      {"TabMap", "address", "Open address book"},
      {"TabMap", "reminder", "Open reminder"},
      {"TabMap", "help", "Help"},
      {"MoveMap", "exit", "Minimize to tray"},
      {"CoverMap", "clockonly", "Clock Only View"},
      {"CoverMap", "about", "About the Program"},
      {"LeftMap", "photo", "Photo Album"},
      {"LeftMap", "coverclose", "Close covers"},
      {"LeftMap", "mini", "Minimize to taskbar"},
      {"FontMap", "font", "Ctrl+F"},
      {"FontMap", "+", "Increase font size for selected text"},
      {"FontMap", "-", "Decrease font size for selected text"},
      {"FontMap", "b", "Ctrl+B"},
      {"FontMap", "i", "Ctrl+I"},
      {"FontMap", "u", "Ctrl+U"},
      {"FontMap", "color", "Change font color for selected text"},
      {"FontMap", "print",
       "Setup printer and print current note"}, // the album says it does not print
      {"SaveMap", "save", "Save all data"},
      {"SaveMap", "backup", "Create backup of all entries at destination of your choice"},
      {"SaveMap", "restore", "Restore files from previous backup"},
      {"ExitMap", "exit", "Minimize to tray"},
      {"ExitMap", "about", "About the Program"},
      {"OptionsProMap", "import", "Import data"},
      {"OptionsProMap", "export", "Export data"},
      {"OptionsProMap", "options", "Options"},
      {"BottomRtMap", "clockonly", "Clock Only View"},
      {"LaunchMap", "dial", ""},
      {"LaunchMap", "calc", ""},
      {"LaunchMap", "play", ""},
      {"LaunchMap", "explore", ""},
      {"LaunchMap", "fetchmate", "Launch Download Assistant"},
      {"RemStartMap", "once", ""},
      {"RemStartMap", "hour", ""},
      {"RemStartMap", "dayl", ""},
      {"RemStartMap", "week", ""},
      {"RemStartMap", "mont", ""},
      {"RemStartMap", "year", ""},
      {"RemSoundMap", "defs", ""},
      {"RemSoundMap", "recm", ""},
      {"RecCtrlMap", "rec", "Record"},
      {"RecCtrlMap", "play", "Play"},
      {"RecCtrlMap", "stop", "Stop"},
  };
  TBook book;
  ASSERT_TRUE(book.Show());
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.Map) + "/" + row.Area);
    auto *map = book.Child<TQVCustomImageMap>(row.Map);
    ASSERT_NE(map, nullptr);
    // IndexOfArea gives a negative value for an unknown name, so the assertion fails before
    // Area(i) is read.
    const int i = map->IndexOfArea(row.Area);
    ASSERT_GE(i, 0);
    EXPECT_EQ(map->Area(i).AreaHint, row.Hint);
    // Answers reports whether the form handles a press on that map and area.
    EXPECT_TRUE(book.form->Answers(row.Map, row.Area));
  }
  // The cover's links answer by their number.
  for (std::size_t i = 0; i < book.form->CoverLinks().size(); ++i)
    EXPECT_TRUE(book.form->Answers("CoverMap", std::to_string(i))) << i;
}

// A link clicked in a section's editor opens through the link opener: mail
// with the mail program, addresses in the browser.
TEST(MainForm, LinksInTheEditorsOpen) {
  // No browser is set, so the four web links reach the fixture's `opened` in editor order. A mail
  // program is set, so the mailto link runs it with the link as its argument, recorded in `ran`.
  TBook book;
  book.settings.DefaultMail = "/usr/bin/mailer";
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  for (const char *editor : {"NotesRichEdit", "DiaryRichEdit", "AddressRichEdit", "HelpRichEdit"}) {
    auto *edit = book.Child<TQVRichEditOLE>(editor);
    edit->OnURLClick(edit, "http://example.org/" + std::string(editor), Qt::LeftButton);
  }
  auto *notes = book.Child<TQVRichEditOLE>("NotesRichEdit");
  notes->OnURLClick(notes, "mailto:ann@example.org", Qt::LeftButton);
  EXPECT_EQ(book.opened, (std::vector<std::string>{"http://example.org/NotesRichEdit",
                                                   "http://example.org/DiaryRichEdit",
                                                   "http://example.org/AddressRichEdit",
                                                   "http://example.org/HelpRichEdit"}));
  EXPECT_EQ(book.ran, std::vector<std::string>{"/usr/bin/mailer mailto:ann@example.org"});
}

// Closing as saved (the program ends after its one save) writes nothing more.
TEST(MainForm, CloseSavedWritesNothing) {
  // CloseSaved writes nothing more: the typed text is not in notes.dat, and the changed skin does
  // not reach the stored settings.
  TBook book;
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  book.Type("NotesRichEdit", "Unsaved");
  book.settings.Skin = "other.pwr";
  book.form->CloseSaved();
  EXPECT_EQ(book.data.Read("notes.dat").find("Unsaved"), std::string::npos);
  TPwSettings stored(book.programDir);
  stored.ReadAll();
  EXPECT_NE(stored.Skin, "other.pwr");
}

// Three daily reminders whose last note length runs past the end: two read.
std::string DamagedReminders() {
  // Three reminders are saved with empty notes. The 4-byte write puts 0x7fffffff over the note
  // length of the block at index 2, counted as blocks placed one after another, so reading stops
  // in the third and keeps two.
  TReminderList list;
  for (const char *title : {"One", "Two", "Three"})
    list.AddReminder(rkDaily, title, "", false, 0, 1, 16, 10, 1, 1, 1, 2000, "", "");
  std::string bytes = list.SaveToBytes();
  const std::uint32_t huge = 0x7fffffff;
  std::memcpy(&bytes[2 * sizeof(TReminderBlock) + offsetof(TReminderBlock, NoteLength)], &huge, 4);
  return bytes;
}

// A "rem.dat" that did not read whole: the section is read-only and says why;
// switching sections and "save" leave the file alone until the user agrees,
// and then the damaged file is kept beside it.
TEST(MainForm, ADamagedReminderFileIsLeftAloneUntilTheUserSaysSo) {
  TBook book;
  const std::string bytes = DamagedReminders();
  book.data.Write("rem.dat", bytes);
  // The fixture's reminder list is loaded before Show, so the form starts from the Damaged state.
  book.reminders.LoadFromFile(book.data.File("rem.dat"));
  ASSERT_EQ(book.reminders.FileState(), TReminderFileState::Damaged);
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "reminder");
  // The list shows only the two reminders that were read.
  EXPECT_EQ(Lines(*book.Child<QListWidget>("RemCheck")),
            "Daily at 10:16 - One|Daily at 10:16 - Two");
  EXPECT_NE(book.Child<TQVRichEditOLE>("ReminderText")->toPlainText().toStdString().find("rem.dat"),
            std::string::npos);
  // Adding reminders stays disabled while the file is damaged.
  EXPECT_FALSE(book.Child("NewRem")->isEnabled());
  book.ClickArea("TabMap", "notes"); // the reminder tab is released: its save
  book.ClickArea("TabMap", "reminder");
  // Releasing and reopening the tab saves the reminders, yet the file keeps its bytes.
  EXPECT_EQ(book.data.Read("rem.dat"), bytes);

  book.ClickArea("SaveMap", "save"); // the recorder answers Cancel: not Yes
  ASSERT_EQ(book.messages.size(), 1u);
  EXPECT_EQ(book.data.Read("rem.dat"), bytes);
  // From here on, every message box records its text and answers Yes, so the next save goes ahead.
  Host().MessageDialog = [&](const std::string &message, const std::string &, int,
                             const TQVMsgButtons &, int) {
    book.messages.push_back(message);
    return mrYes;
  };
  book.ClickArea("SaveMap", "save");
  // With Yes, the damaged bytes are kept as "rem.dat.damaged", and rem.dat is rewritten whole with
  // the two readable reminders.
  EXPECT_EQ(book.data.Read("rem.dat.damaged"), bytes);
  TReminderList saved;
  saved.LoadFromFile(book.data.File("rem.dat"));
  EXPECT_EQ(saved.FileState(), TReminderFileState::Whole);
  EXPECT_EQ(saved.Count(), 2);
  EXPECT_TRUE(book.Child("NewRem")->isEnabled());
}

// A "rem.dat" that cannot be read at all (here a folder) is never written.
TEST(MainForm, AnUnreadableReminderFileIsNeverWritten) {
  // A folder named rem.dat cannot be read. Save gives one message naming the file, and neither
  // save, a tab release nor exit writes into it, so it stays an empty folder.
  TBook book;
  std::filesystem::create_directory(book.data.File("rem.dat"));
  book.reminders.LoadFromFile(book.data.File("rem.dat"));
  ASSERT_EQ(book.reminders.FileState(), TReminderFileState::Unreadable);
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "reminder");
  book.ClickArea("SaveMap", "save");
  ASSERT_EQ(book.messages.size(), 1u);
  EXPECT_NE(book.messages[0].find("rem.dat"), std::string::npos);
  book.ClickArea("TabMap", "reminder");
  book.ClickArea("ExitMap", "exit");
  EXPECT_TRUE(std::filesystem::is_directory(book.data.File("rem.dat")));
  EXPECT_TRUE(std::filesystem::is_empty(book.data.File("rem.dat")));
}

// Every section through the one interface the book knows: it opens, saves
// and closes, one at a time, and tells its name and tab.
TEST(MainForm, EverySectionOpensSavesAndClosesThroughItsInterface) {
  TBook book;
  ASSERT_TRUE(book.Show());
  // CoverOpen opens the book without choosing a section, so each section starts closed.
  book.form->CoverOpen();
  const std::pair<const char *, const char *> sections[] = {
      {"diary", "TabMap"},    {"notes", "TabMap"}, {"address", "TabMap"},
      {"reminder", "TabMap"}, {"help", "TabMap"},  {"photo", "LeftMap"}};
  // Each section in turn reports its name and the map that holds its tab. Open makes it current,
  // Save succeeds and Close leaves no section current.
  for (const auto &[name, tab] : sections) {
    SCOPED_TRACE(name);
    TBookSection *section = book.form->Section(name);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->Name(), name);
    EXPECT_EQ(section->TabMap(), tab);
    EXPECT_FALSE(section->IsOpen());
    section->Open();
    EXPECT_TRUE(section->IsOpen());
    EXPECT_EQ(book.form->CurrentSection(), name);
    EXPECT_TRUE(section->Save());
    section->Close();
    EXPECT_FALSE(section->IsOpen());
    EXPECT_EQ(book.form->CurrentSection(), "");
  }
  // A name no section has gives null.
  EXPECT_EQ(book.form->Section("calendar"), nullptr);
  EXPECT_TRUE(book.messages.empty());
}

// New, Find (the button and Enter), All and F3, as a user gives them: notes
// grow a second page, a find lists only the pages that hold the phrase and
// releases All, All lists everything again; F3 finds the phrase in the page.
TEST(MainForm, NewFindAllAndFindNextInTheSections) {
  // Each New keeps the page being typed and starts a fresh one, so two pages give two captions.
  // The New area returns to arsOff.
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "notes");
  auto *list = book.Child<TQVCustomListBox>("NotesListBox");
  book.Type("NotesRichEdit", "Groceries\nmilk and bread");
  Click(book.Child("NewNote"), QPoint(3, 3));
  book.Type("NotesRichEdit", "Holiday\nflight to Zanzibar, then Zanzibar town");
  Click(book.Child("NewNote"), QPoint(3, 3));
  EXPECT_EQ(Captions(*list), "Groceries|Holiday");
  EXPECT_EQ(book.Child<TQVCustomImageMap>("NewNote")->GetAreaStateByName("button"),
            TAreaState::arsOff)
      << "New is a command, not a state";

  auto *search = book.Child<QLineEdit>("NotesEdit");
  search->setFocus();
  QTest::keyClicks(search, "zanzibar");
  // Enter in the search line runs the find. "zanzibar" matches "Zanzibar", so only Holiday is
  // listed, Find stays pressed and All is released.
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(Captions(*list), "Holiday");
  EXPECT_EQ(book.Child<TQVCustomImageMap>("NotesFind")->GetAreaStateByName("button"),
            TAreaState::arsOn);
  EXPECT_EQ(book.Child<TQVCustomImageMap>("NotesAll")->GetAreaStateByName("button"),
            TAreaState::arsOff);
  auto *editor = book.Child<TQVRichEditOLE>("NotesRichEdit");
  EXPECT_EQ(editor->toPlainText().toStdString(), "Holiday\nflight to Zanzibar, then Zanzibar town");
  editor->moveCursor(QTextCursor::Start);
  // The window is made active and the editor focused, so F3 arrives as the running program would
  // get it.
  book.form->activateWindow();
  QApplication::setActiveWindow(book.form);
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "Zanzibar");
  // The second F3 must select an occurrence after this position: the text holds "Zanzibar" twice.
  const int first = editor->textCursor().position();
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_GT(editor->textCursor().position(), first) << "the next one";

  // The keyword modes of the search line's menu, each applied to the find
  // that shows.
  auto *notes = dynamic_cast<TNotebookSection *>(book.form->Section("notes"));
  ASSERT_NE(notes, nullptr);
  // In exact mode the whole phrase is found nowhere. Any word lists both pages ("bread" in
  // Groceries, "zanzibar" in Holiday). All words needs both in one page, which neither has.
  search->setText("bread, zanzibar");
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(Captions(*list), "") << "the exact phrase is nowhere";
  notes->SetSearchKeywords(nbsAny);
  EXPECT_EQ(Captions(*list), "Groceries|Holiday");
  notes->SetSearchKeywords(nbsAll);
  EXPECT_EQ(Captions(*list), "");
  // "holiday" and "zanzibar" are both in the Holiday page, so all-words mode lists it. The mode is
  // then set back to exact.
  search->setText("holiday, zanzibar");
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(Captions(*list), "Holiday");
  notes->SetSearchKeywords(nbsExact);

  // All lists every page again and releases Find. Closing the notes tab then saves both pages.
  Click(book.Child("NotesAll"), QPoint(3, 3));
  EXPECT_EQ(Captions(*list), "Groceries|Holiday");
  EXPECT_EQ(book.Child<TQVCustomImageMap>("NotesFind")->GetAreaStateByName("button"),
            TAreaState::arsOff);
  book.ClickArea("TabMap", "notes");
  EXPECT_NE(book.data.Read("notes.dat").find("Zanzibar"), std::string::npos);
  EXPECT_NE(book.data.Read("notes.dat").find("milk and bread"), std::string::npos);

  // Help: the find button lists only the topics that hold the phrase.
  book.ClickArea("TabMap", "help");
  auto *topics = book.Child<TQVCustomListBox>("HelpListBox");
  // Counts the help topics before the find, so the find must narrow the list without emptying it,
  // and All must restore the count.
  const int all = topics->count();
  book.Child<QLineEdit>("HelpEdit")->setText("covers");
  Click(book.Child("HelpFind"), QPoint(3, 3));
  EXPECT_GT(topics->count(), 0);
  EXPECT_LT(topics->count(), all);
  EXPECT_EQ(book.Child<TQVCustomImageMap>("HelpAll")->GetAreaStateByName("button"),
            TAreaState::arsOff);
  Click(book.Child("HelpAll"), QPoint(3, 3));
  EXPECT_EQ(topics->count(), all);
  EXPECT_TRUE(book.messages.empty());
}

// The diary's calendar and its entries in step both ways: a day without an
// entry shows an empty page, typing there makes that day's entry, the day
// comes back with its text, an entry chosen in the list moves the calendar,
// days with entries are bold, and the settings' week numbers, first day and
// sort order apply.
TEST(MainForm, TheDiaryCalendarAndItsEntriesFollowEachOther) {
  TBook book;
  // Yesterday has no entry, and last year's entry stays on another page of the calendar.
  const QDate today = QDate::currentDate();
  const QDate yesterday = today.addDays(-1), lastYear = today.addYears(-1);
  book.data.Write("diary.dat", Record(DiaryId(lastYear), "Snow") + Record(DiaryId(today), "Sun"));
  book.settings.DiarySortAsc = false;
  book.settings.WeekNumbers = true;
  // FirstDay 0 turns into a Monday start, and WeekNumbers turns into ISO week numbers.
  book.settings.FirstDay = 0;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "diary");
  auto *calendar = book.Child<QCalendarWidget>("MonthCalendar");
  auto *editor = book.Child<TQVRichEditOLE>("DiaryRichEdit");
  auto *list = book.Child<TQVCustomListBox>("DiaryListBox");
  EXPECT_EQ(calendar->selectedDate(), today);
  EXPECT_EQ(editor->toPlainText().toStdString(), "Sun");
  EXPECT_EQ(calendar->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
  EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
  // The first 10 characters of a caption are the yyyy/MM/dd id, and with descending sort today's
  // entry comes first.
  EXPECT_EQ(list->ItemText(0).substr(0, 10), DiaryId(today)) << "newest first";
  EXPECT_EQ(calendar->dateTextFormat(today).fontWeight(), QFont::Bold);
  EXPECT_NE(calendar->dateTextFormat(yesterday).fontWeight(), QFont::Bold);

  // Choosing a day without an entry shows an empty page. Typing there makes yesterday's entry,
  // which comes back after another day was shown and turns yesterday bold.
  calendar->setSelectedDate(yesterday);
  EXPECT_TRUE(editor->toPlainText().isEmpty()) << "a day without an entry";
  book.Type("DiaryRichEdit", "Rain");
  calendar->setSelectedDate(today);
  EXPECT_EQ(editor->toPlainText().toStdString(), "Sun");
  calendar->setSelectedDate(yesterday);
  EXPECT_EQ(editor->toPlainText().toStdString(), "Rain");
  EXPECT_EQ(calendar->dateTextFormat(yesterday).fontWeight(), QFont::Bold);

  // The list moves the calendar.
  for (int row = 0; row < list->count(); ++row)
    if (list->ItemText(row).rfind(DiaryId(lastYear), 0) == 0) {
      // A row whose caption starts with last year's id (a prefix test via rfind at 0) is chosen.
      // ListClick is called as a click on the list would, and it must move the calendar.
      list->setCurrentRow(row);
      book.form->Module("diary")->ListClick();
    }
  EXPECT_EQ(calendar->selectedDate(), lastYear);
  EXPECT_EQ(editor->toPlainText().toStdString(), "Snow");
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-diary"));

  // Closing the diary saves it. The new entry's header carries yesterday's id.
  book.ClickArea("TabMap", "diary");
  const std::string saved = book.data.Read("diary.dat");
  EXPECT_NE(saved.find("<!--*NB*" + DiaryId(yesterday) + "*-->"), std::string::npos);
  EXPECT_NE(saved.find("Rain"), std::string::npos);
  EXPECT_NE(saved.find("Sun"), std::string::npos);
}

// Ids are yyyy/MM/dd with zero padding. DiaryDate rejects impossible days, other separators,
// unpadded fields and short or non-numeric text. FirstDayOfWeek maps 0 to Monday and 6 to Sunday,
// and 7 falls back to the locale's first day.
TEST(DiaryIds, DatesAndTheFirstDayOfTheWeek) {
  EXPECT_EQ(DiaryId(QDate(2024, 3, 7)), "2024/03/07");
  EXPECT_EQ(DiaryDate("2024/03/07"), QDate(2024, 3, 7));
  for (const char *bad : {"2024/02/31", "2024-03-07", "2024/3/7", "12", "abcd/ef/gh"})
    EXPECT_FALSE(DiaryDate(bad).isValid()) << bad;
  EXPECT_EQ(FirstDayOfWeek(0), Qt::Monday);
  EXPECT_EQ(FirstDayOfWeek(6), Qt::Sunday);
  EXPECT_EQ(FirstDayOfWeek(7), QLocale().firstDayOfWeek());
}

// The editors' shared menu: its items in order, Word Wrap for every editor it
// applies to (and the setting), Dial with the selection through the keypad to
// the tel: handler, and Save Note to RTF writing the right-clicked editor.
TEST(MainForm, TheEditorsMenuWrapsDialsAndSavesToRtf) {
  TBook book;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "address");
  TEditorMenu *menu = book.form->EditorMenu();
  std::string items;
  // Separators are written as "-", so the string records where the menu's groups break.
  for (QAction *a : menu->Menu()->actions())
    items += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "|";
  EXPECT_EQ(items, "Save Note to RTF|-|Word Wrap|Dial|-|Check Spelling|Thesaurus|Live Spelling|-|"
                   "Find Next|Undo|Select All|Cut|Copy|Paste|Paste Special|Insert Object|"
                   "Object Properties|");

  auto *address = book.Child<TQVRichEditOLE>("AddressRichEdit");
  EXPECT_TRUE(address->WordWrap());
  // Word Wrap changes the setting and every editable editor at once: without wrap a horizontal
  // scroll bar shows as needed, and with wrap it is always off. Help keeps wrapping.
  menu->Action("actWordWrap")->trigger();
  EXPECT_FALSE(book.settings.WordWrap);
  EXPECT_FALSE(menu->Action("actWordWrap")->isChecked());
  for (const char *name : {"DiaryRichEdit", "NotesRichEdit", "AddressRichEdit", "PhotoRichEdit"}) {
    auto *editor = book.Child<TQVRichEditOLE>(name);
    EXPECT_FALSE(editor->WordWrap()) << name;
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded) << name;
  }
  EXPECT_TRUE(book.Child<TQVRichEditOLE>("HelpRichEdit")->WordWrap()) << "help always wraps";
  menu->Action("actWordWrap")->trigger();
  EXPECT_TRUE(address->WordWrap());
  EXPECT_EQ(address->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Only the last line, "Call ABC-DEF", is selected. Dial turns letters into keypad digits: "Call"
  // gives 2255, "ABC" 222, the hyphen stays, "DEF" 333, and the space is dropped.
  book.Type("AddressRichEdit", "Ada\nCall ABC-DEF");
  QTextCursor cursor = address->textCursor();
  cursor.movePosition(QTextCursor::End);
  cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  address->setTextCursor(cursor);
  // PopupFor fixes which editor the menu's actions work on. The menu is hidden before the trigger,
  // so no popup is left open.
  menu->PopupFor(address, address->mapToGlobal(QPoint(5, 5)));
  menu->Menu()->hide();
  menu->Action("actDial")->trigger();
  EXPECT_EQ(book.opened, std::vector<std::string>{"tel:2255222-333"});

  // `saveAs` is what the fixture's save prompt answers. The right-clicked editor's text must be
  // written as RTF to that path.
  book.saveAs = book.data.File("note.rtf");
  menu->PopupFor(address, address->mapToGlobal(QPoint(5, 5)));
  menu->Action("actSaveToRTF")->trigger();
  menu->Menu()->hide();
  const std::string rtf = book.data.Read("note.rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf.substr(0, 40);
  EXPECT_NE(rtf.find("Call ABC-DEF"), std::string::npos);
  // An empty answer stands for a cancelled prompt. The file is removed first, so its absence shows
  // that nothing was written.
  book.saveAs.clear(); // cancelled: nothing written
  std::filesystem::remove(book.data.File("note.rtf"));
  menu->Action("actSaveToRTF")->trigger();
  EXPECT_FALSE(std::filesystem::exists(book.data.File("note.rtf")));
  EXPECT_TRUE(book.messages.empty());
}

// Spelling in the book's editors: live underlining in every editor that may
// be edited, "Live Spelling" switching it for all of them at once, the
// suggestions on top of the menu opened on an underlined word, and Ctrl+S and
// Ctrl+T opening their dialogs on the focused editor.
TEST(MainForm, TheEditorsCheckSpellingAndFindSynonyms) {
  QV_REQUIRE_ENGLISH_DICTIONARIES();
  // The service is handed to the fixture before Show, so every editor is built with live spelling.
  TSpellService spelling(EnglishOptions());
  TBook book;
  book.spelling = &spelling;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "diary");
  book.Type("DiaryRichEdit", "Teh quick brwn fox ");
  auto *diary = book.Child<TQVRichEditOLE>("DiaryRichEdit");
  // Checking runs until Done, so the test waits before reading the underlines.
  ASSERT_TRUE(WaitFor([&] { return LiveSpellingOf(*diary)->Done(); }));
  EXPECT_EQ(Underlined(*diary), "Teh|brwn");
  const char *editable[] = {"DiaryRichEdit", "NotesRichEdit", "AddressRichEdit", "PhotoRichEdit",
                            "ReminderText"};
  for (const char *name : editable) {
    const TLiveSpelling *live = LiveSpellingOf(*book.Child<TQVRichEditOLE>(name));
    EXPECT_TRUE(live && live->Enabled()) << name;
  }

  TEditorMenu *menu = book.form->EditorMenu();
  EXPECT_TRUE(menu->Action("actLiveSpelling")->isChecked());
  menu->Action("actLiveSpelling")->trigger();
  EXPECT_FALSE(book.settings.LiveSpelling);
  EXPECT_FALSE(menu->Action("actLiveSpelling")->isChecked());
  // Switching off clears the underlines without waiting. Switching back on needs a new wait for
  // the check to finish.
  EXPECT_EQ(Underlined(*diary), "") << "at once";
  for (const char *name : editable)
    EXPECT_FALSE(LiveSpellingOf(*book.Child<TQVRichEditOLE>(name))->Enabled()) << name;
  menu->Action("actLiveSpelling")->trigger();
  EXPECT_TRUE(book.settings.LiveSpelling);
  ASSERT_TRUE(WaitFor([&] { return LiveSpellingOf(*diary)->Done(); }));
  EXPECT_EQ(Underlined(*diary), "Teh|brwn");

  // The menu opened on "brwn" offers "brown"; choosing it changes the entry.
  QTextCursor brwn(diary->document());
  // "Teh quick " is 10 characters, so position 11 lies inside "brwn", and the menu opens on that
  // word.
  brwn.setPosition(11);
  const QPoint at = diary->viewport()->mapToGlobal(diary->cursorRect(brwn).center());
  menu->PopupFor(diary, at);
  std::string top;
  for (QAction *a : menu->Menu()->actions().mid(0, 5))
    top += (a->isSeparator() ? std::string("-") : a->text().toStdString()) + "|";
  // Three suggestions come first, then Ignore All and Add to Dictionary. Action 1 is "brown".
  EXPECT_EQ(top, "brawn|brown|bran|Ignore All|Add to Dictionary|");
  menu->Menu()->actions().at(1)->trigger();
  menu->Menu()->hide();
  EXPECT_EQ(diary->toPlainText().toStdString(), "Teh quick brown fox ");

  // The shortcuts in the focused editor, as the running program gets them.
  book.form->activateWindow();
  QApplication::setActiveWindow(book.form);
  diary->setFocus();
  book.form->Section("diary")->Editor()->moveCursor(QTextCursor::Start);
  // With the cursor at the start, Ctrl+T and Ctrl+S open their dialogs on the first word, "Teh".
  QTest::keyClick(diary, Qt::Key_T, Qt::ControlModifier);
  auto *thesaurus = book.form->findChild<TThesaurusDialog *>();
  ASSERT_NE(thesaurus, nullptr);
  EXPECT_EQ(thesaurus->Word().toStdString(), "Teh");
  thesaurus->close();
  QTest::keyClick(diary, Qt::Key_S, Qt::ControlModifier);
  auto *dialog = book.form->findChild<TSpellDialog *>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Word().toStdString(), "Teh");
  dialog->close();
  EXPECT_EQ(diary->toPlainText().toStdString(), "Teh quick brown fox ")
      << "checking changes nothing by itself";
}

// The reminder editor as a user drives it: a new reminder is switched on and
// set a minute back; its note's first line is its title; the kind areas
// enable their fields; an impossible hour is refused with its message; the
// 12-hour form stores 3 PM as 15; the check mark switches it off; Delete
// removes the chosen one; closing the tab writes "rem.dat".
TEST(MainForm, TheReminderEditorMakesChangesAndDeletesReminders) {
  TBook book;
  // A 12-hour clock shows the AM/PM choice. With DeleteConfirmation off, Delete removes a reminder
  // without asking.
  book.settings.Hours24 = false;
  book.settings.DeleteConfirmation = false;
  ASSERT_TRUE(book.Show());
  book.ClickArea("TabMap", "reminder");
  auto *list = book.Child<QListWidget>("RemCheck");
  auto *hour = book.Child<QLineEdit>("EditHour");
  auto *minute = book.Child<QLineEdit>("EditMin");
  auto *amPm = book.Child<QComboBox>("EditAM");
  auto *date = book.Child<QDateEdit>("RemDate");
  auto *weekday = book.Child<QComboBox>("EditWeek");
  EXPECT_FALSE(hour->isEnabled()) << "nothing chosen: nothing to edit";

  // A new reminder starts switched on, of the once kind, with date and hour enabled and the
  // weekday disabled.
  Click(book.Child("NewRem"), QPoint(3, 3));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(book.reminders.GetFlag(0, rfEnabled), 1);
  EXPECT_EQ(book.reminders.GetKind(0), rkOnce);
  EXPECT_TRUE(hour->isEnabled());
  EXPECT_TRUE(date->isEnabled());
  EXPECT_FALSE(weekday->isEnabled());
  EXPECT_TRUE(amPm->isVisibleTo(book.form));
  EXPECT_EQ(book.Child<TQVCustomImageMap>("RemStartMap")->GetAreaStateByName("once"),
            TAreaState::arsOn);

  // The note's first line becomes the title.
  book.Type("ReminderText", "Dentist\nBring the card");
  EXPECT_EQ(book.reminders.Objects(0)->Title(), "Dentist");
  // The weekly kind enables the weekday and disables the date. Its area stays pressed, and daily
  // disables the weekday again.
  book.ClickArea("RemStartMap", "week");
  EXPECT_EQ(book.reminders.GetKind(0), rkWeekly);
  EXPECT_FALSE(date->isEnabled());
  EXPECT_TRUE(weekday->isEnabled());
  EXPECT_EQ(book.Child<TQVCustomImageMap>("RemStartMap")->GetAreaStateByName("week"),
            TAreaState::arsOn)
      << "the kind stays pressed";
  book.ClickArea("RemStartMap", "dayl");
  EXPECT_FALSE(weekday->isEnabled());

  hour->setFocus();
  hour->selectAll();
  // Typing "2" over the selection stores 2. The following "5" would make 25, which is refused with
  // "Invalid time!" while the stored reminder keeps its old text.
  QTest::keyClicks(hour, "2"); // stored: 2 o'clock
  const std::string before = book.reminders.Strings(0);
  QTest::keyClicks(hour, "5");
  ASSERT_FALSE(book.messages.empty());
  EXPECT_EQ(book.messages.back(), "Invalid time!");
  EXPECT_EQ(book.reminders.Strings(0), before);

  hour->selectAll();
  QTest::keyClicks(hour, "3");
  // Index 1 of the AM/PM choice is PM, so hour 3 is stored as 15.
  amPm->setCurrentIndex(1);
  minute->selectAll();
  QTest::keyClicks(minute, "30");
  EXPECT_EQ(book.reminders.GetNumber(0, rnHour), 15);
  EXPECT_EQ(book.reminders.GetNumber(0, rnMinute), 30);
  EXPECT_EQ(list->item(0)->text().toStdString(), book.reminders.Strings(0));
  EXPECT_NE(book.reminders.Strings(0).find("Dentist"), std::string::npos);

  // Clearing the list's check mark clears the reminder's enabled flag.
  list->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(book.reminders.GetFlag(0, rfEnabled), 0);

  Click(book.Child("NewRem"), QPoint(3, 3));
  book.Type("ReminderText", "Second");
  ASSERT_EQ(list->count(), 2);
  list->setCurrentRow(0);
  list->setFocus();
  // Delete removes the chosen first reminder. "Second" moves up, and the selection stays on row 0.
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(book.reminders.Count(), 1);
  EXPECT_EQ(book.reminders.Objects(0)->Title(), "Second");
  EXPECT_EQ(list->currentRow(), 0) << "the new first line";

  // Closing the tab writes rem.dat, which reads back as the one remaining reminder. The only
  // message of the whole test is the refused hour.
  book.ClickArea("TabMap", "reminder"); // closing writes rem.dat
  TReminderList saved;
  saved.LoadFromFile(book.data.File("rem.dat"));
  ASSERT_EQ(saved.Count(), 1);
  EXPECT_EQ(saved.Objects(0)->Title(), "Second");
  EXPECT_EQ(book.messages.size(), 1u) << "only the invalid time";
  book.ClickArea("TabMap", "reminder");
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-reminder"));
}

// The album grows by "New" with several pictures at once (the pictures stay
// where they are), F10 toggles fitting and the setting follows, F9 shows the
// picture full screen (scaled when larger than the screen) and a click or
// Escape leaves it.
TEST(MainForm, TheAlbumAddsPhotosAndShowsOneFullScreen) {
  TBook book;
  TempDir pictures;
  QImage large(1600, 1200, QImage::Format_RGB32), small(64, 48, QImage::Format_RGB32);
  large.fill(Qt::darkGreen);
  small.fill(Qt::red);
  ASSERT_TRUE(large.save(QString::fromStdString(pictures.File("large.jpg")), "JPEG"));
  ASSERT_TRUE(small.save(QString::fromStdString(pictures.File("small.png")), "PNG"));
  ASSERT_TRUE(book.Show());
  book.form->CoverOpen(); // the left page's map shows on the open book
  book.ClickArea("LeftMap", "photo");
  // `openFiles` is what the fixture's open prompt answers: two files add two thumbnails, and an
  // empty answer adds none.
  book.openFiles = {pictures.File("large.jpg"), pictures.File("small.png")};
  Click(book.Child("NewPhoto"), QPoint(3, 3));
  auto *thumbnails = book.Child<TQVCustomListBox>("ThnList");
  EXPECT_EQ(thumbnails->count(), 2);
  book.openFiles.clear(); // cancelled: nothing more
  Click(book.Child("NewPhoto"), QPoint(3, 3));
  EXPECT_EQ(thumbnails->count(), 2);

  auto *photos = dynamic_cast<TPhotoSection *>(book.form->Section("photo"));
  ASSERT_NE(photos, nullptr);
  thumbnails->setCurrentRow(0);
  book.form->Module("photo")->ListClick();
  EXPECT_TRUE(book.settings.ImageBestFit);
  // The picture menu's action 1 turns best fit off, together with the setting and its check mark.
  // ToggleBestFit turns both back on.
  photos->PictureMenu()->actions().at(1)->trigger(); // Toggle Best Fit
  EXPECT_FALSE(book.settings.ImageBestFit);
  EXPECT_FALSE(photos->PictureMenu()->actions().at(1)->isChecked());
  photos->ToggleBestFit();
  EXPECT_TRUE(book.settings.ImageBestFit);

  photos->ShowFullScreen();
  // The full-screen form deletes itself when left, which the QPointer shows as null.
  QPointer<TPhotoFullForm> full = photos->FullScreen();
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->isVisible());
  const QSize screen = book.form->screen()->geometry().size();
  const QSize shown = full->Image()->pixmap().size();
  EXPECT_LE(shown.width(), screen.width());
  EXPECT_LE(shown.height(), screen.height());
  // The 1600 x 1200 picture is scaled to fit with its proportions, so it fills the screen in at
  // least one direction.
  EXPECT_TRUE(shown.width() == screen.width() || shown.height() == screen.height())
      << "the 1600 x 1200 picture is scaled into the screen";
  EXPECT_TRUE(WriteScreenshot(*full, "photo-full-screen"));
  QTest::keyClick(full, Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(full);

  thumbnails->setCurrentRow(1);
  book.form->Module("photo")->ListClick();
  photos->ShowFullScreen();
  full = photos->FullScreen();
  ASSERT_TRUE(full);
  // A picture smaller than the screen is shown unscaled, and a click closes it.
  EXPECT_EQ(full->Image()->pixmap().size(), QSize(64, 48)) << "a small picture at its own size";
  Click(full, QPoint(10, 10));
  Settle();
  EXPECT_FALSE(full);

  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-photo"));

  // The splitters, dragged: the thumbnail column down to one pixel and one
  // list column, then wide with a list column per 110 pixels; a fitted
  // picture follows the picture box.
  thumbnails->setCurrentRow(0);
  book.form->Module("photo")->ListClick();
  // Presses the handle at (3, 3), sends one move by `by` with the left button held, and releases
  // there, as a user's drag would.
  const auto drag = [](QWidget *handle, QPoint by) {
    const QPoint from(3, 3);
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), handle->mapToGlobal(QPointF(from + by)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + by);
  };
  QWidget *left = book.Child("PhotoLeft");
  // Dragging 2000 pixels left squeezes the thumbnail column to 1 pixel and a single list column.
  drag(book.Child("Splitter1"), QPoint(-2000, 0));
  EXPECT_EQ(left->width(), 1);
  EXPECT_EQ(thumbnails->Columns(), 1);
  auto *picture = book.Child<QLabel>("PhotoImage");
  const QSize before = picture->pixmap().size();
  // Dragging right widens the column. Columns are (width - 14) / 110, so a 364-pixel column holds
  // 3. The list is 10 pixels narrower than its column, and the fitted picture shrinks with the
  // narrower picture box.
  drag(book.Child("Splitter1"), QPoint(400, 0));
  EXPECT_GT(left->width(), 350);
  EXPECT_EQ(thumbnails->Columns(), (left->width() - 14) / 110);
  EXPECT_EQ(thumbnails->width(), left->width() - 10);
  EXPECT_TRUE(WriteScreenshot(*book.form, "mainform-photo-wide-thumbnails"));
  EXPECT_LT(picture->pixmap().width(), before.width()) << "the fitted picture kept its size";
  // Dragging the second splitter 2000 pixels up shrinks the scroll box to 1 pixel.
  drag(book.Child("Splitter2"), QPoint(0, -2000));
  EXPECT_EQ(book.Child("ScrollBox1")->height(), 1);
  // The tab closes the album, which saves photo.dat with the picture's file name. The picture
  // itself stays where it was.
  book.ClickArea("TabMap", "notes"); // a tab closes the album, which saves
  EXPECT_NE(book.data.Read("photo.dat").find("large.jpg"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(pictures.File("large.jpg")));
  EXPECT_TRUE(book.messages.empty()) << book.messages.front();
}

} // namespace
