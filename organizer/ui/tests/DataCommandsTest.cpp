// The book's data commands through their areas and dialogs, as a user meets
// them: backup and restore (a folder and the archive), export, print to PDF
// (read back by pdfinfo and pdftotext), and the save question.
#include "organizer/ui/DataCommands.h"

#include "organizer/core/Backup.h"
#include "organizer/ui/tests/BookFixture.h"
#include "skin/qt/QVCtrl.h"

#include "foundation/QVInputFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Note(int id, const std::string &title, const std::string &text) {
  return "<!--*NB*" + std::to_string(id) + "*--><!--*NBT*" + title +
         "*--><!--*NBC*clBlack*-->\r\n{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 " + text +
         "\\par}\r\n";
}

// Chooses a row of the dialog's list and presses OK.
void ChooseRow(const char *list, int row) {
  WhenDialogShows([list, row](QDialog &dialog) {
    WriteScreenshot(dialog, ("dialog-" + dialog.objectName().toStdString()).c_str());
    dialog.findChild<QListWidget *>(list)->setCurrentRow(row);
    dialog.findChild<QPushButton *>("OKBtn")->click();
  });
}

std::string Shell(const std::string &command) {
  std::string out;
  if (FILE *pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
      out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

int PdfPages(const std::string &pdf) {
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

} // namespace

// A note backed up as the archive, then changed, then restored: the book
// reads the backup's note when it opens again; the reminders are read again.
// The same through a folder the dialog names anew.
TEST(DataCommands, BackupAndRestoreThroughTheirDialogs) {
  struct Case {
    const char *name;
    int kind; // the row of the backup's list
  };
  for (const Case c : {Case{"archive", bkArchive}, Case{"folder", bkFolder}}) {
    SCOPED_TRACE(c.name);
    TBook book;
    TempDir backups;
    const std::string target =
        c.kind == bkArchive ? backups.File("book") : backups.File("new/backup");
    book.saveAs = target; // ".tar.gz" is added
    book.openFiles = {target + ".tar.gz"};
    book.askFolder = target;
    book.data.Write("notes.dat", Note(1, "Plans", "Before the backup"));
    ASSERT_TRUE(book.Show());
    book.form->PressTab("notes");
    int replaced = 0;
    QObject::connect(book.form, &TOrganizerWindow::DataReplaced, [&] { ++replaced; });

    ChooseRow("BackupKindBox", c.kind);
    book.ClickArea("SaveMap", "backup");
    ASSERT_EQ(book.messages.size(), 1u);
    EXPECT_NE(book.messages[0].find("Backed up notes.dat"), std::string::npos) << book.messages[0];
    if (c.kind == bkArchive) {
      EXPECT_TRUE(IsBackupArchive(target + ".tar.gz"));
    } else {
      EXPECT_TRUE(fs::exists(target + "/notes.dat"));
    }

    book.Type("NotesRichEdit", " and after it");
    book.ClickArea("TabMap", "notes"); // saved
    ASSERT_NE(book.data.Read("notes.dat").find("and after it"), std::string::npos);
    ChooseRow("BackupKindBox", c.kind);
    book.ClickArea("SaveMap", "restore");
    ASSERT_EQ(book.messages.size(), 2u);
    EXPECT_NE(book.messages[1].find("Restored notes.dat"), std::string::npos) << book.messages[1];
    EXPECT_EQ(replaced, 1);
    EXPECT_FALSE(book.form->BookOpen()) << "the restore closes the book";
    EXPECT_EQ(book.data.Read("notes.dat"), Note(1, "Plans", "Before the backup"));
    book.form->PressTab("notes");
    EXPECT_EQ(book.Child<TQVRichEditOLE>("NotesRichEdit")->toPlainText().toStdString(),
              "Before the backup");
    book.form->SaveAll();
    EXPECT_EQ(book.data.Read("notes.dat"), Note(1, "Plans", "Before the backup"))
        << "nothing of the old pages is written over the restored file";
  }
}

// The data folder chosen as a backup's folder or a restore's source: a
// message, and nothing copied; a damaged archive: its reason, data unchanged.
TEST(DataCommands, BackupsRefuseTheDataFolderAndDamagedArchives) {
  TBook book;
  book.data.Write("notes.dat", Note(1, "Plans", "Kept"));
  book.askFolder = book.data.Path();
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  ChooseRow("BackupKindBox", bkFolder);
  book.ClickArea("SaveMap", "backup");
  ChooseRow("BackupKindBox", bkFolder);
  book.ClickArea("SaveMap", "restore");
  TempDir junk;
  junk.Write("b.tar.gz", std::string("\x1f\x8b\x08\x00 not really", 15));
  book.openFiles = {junk.File("b.tar.gz")};
  ChooseRow("BackupKindBox", bkArchive);
  book.ClickArea("SaveMap", "restore");
  ASSERT_EQ(book.messages.size(), 3u);
  EXPECT_NE(book.messages[0].find("choose another folder"), std::string::npos);
  EXPECT_NE(book.messages[1].find("choose the folder of a backup"), std::string::npos);
  EXPECT_NE(book.messages[2].find("Nothing was restored"), std::string::npos) << book.messages[2];
  EXPECT_EQ(book.data.Read("notes.dat"), Note(1, "Plans", "Kept"));
}

// Two entries titled "a/b" exported to RTF files into a folder the dialog
// names anew: "a b.rtf" and "a b1.rtf". The reminder section does not export.
TEST(DataCommands, ExportWritesEachEntryUnderItsTitle) {
  TBook book;
  TempDir out;
  book.askFolder = out.File("made/here");
  book.data.Write("notes.dat", Note(1, "a/b", "First") + Note(2, "a/b", "Second"));
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  WhenDialogShows([](QDialog &dialog) {
    WriteScreenshot(dialog, "dialog-export");
    dialog.findChild<QComboBox *>("ExportTypeBox")->setCurrentIndex(0);
    dialog.findChild<QPushButton *>("OKBtn")->click();
  });
  book.ClickArea("OptionsProMap", "export");
  EXPECT_TRUE(fs::exists(out.File("made/here/a b.rtf")));
  EXPECT_TRUE(fs::exists(out.File("made/here/a b1.rtf")));
  EXPECT_NE(ReadWholeFile(out.File("made/here/a b1.rtf"), 1 << 20).find("Second"),
            std::string::npos);
}

// The reminder section exports its reminders as an iCalendar file and imports
// one: the reminder comes back as a second one, listed and saved.
TEST(DataCommands, RemindersGoToAndComeFromACalendarFile) {
  TBook book;
  TempDir out;
  book.reminders.AddReminder(rkDaily, "Tea", "", false, 0, 0, 30, 16, 1, 1, 1, 2026, "",
                             "{\\rtf1\\ansi Tea\\par}");
  book.saveAs = out.File("reminders"); // ".ics" is added
  book.openFiles = {out.File("reminders.ics")};
  ASSERT_TRUE(book.Show());
  book.form->PressTab("reminder");
  book.ClickArea("OptionsProMap", "export");
  const std::string calendar = ReadWholeFile(out.File("reminders.ics"), 1 << 20);
  EXPECT_NE(calendar.find("SUMMARY:Tea"), std::string::npos) << calendar;
  EXPECT_NE(calendar.find("RRULE:FREQ=DAILY"), std::string::npos) << calendar;
  book.ClickArea("OptionsProMap", "import");
  ASSERT_EQ(book.messages.size(), 1u);
  EXPECT_EQ(book.messages[0], "Imported 1 reminder.");
  EXPECT_EQ(book.reminders.Count(), 2);
  EXPECT_EQ(book.Child<QListWidget>("RemCheck")->count(), 2);
  TReminderList saved;
  saved.LoadFromFile(book.data.File("rem.dat"));
  EXPECT_EQ(saved.Count(), 2);
}

// Three notes printed to a PDF file: one page with several notes on a page,
// three pages without; the margins switch units with two decimals; a margin
// that is not a number keeps the dialog open with its message.
TEST(DataCommands, PrintsToPdfWithTheDialogsChoices) {
  TBook book;
  TempDir out;
  book.data.Write("notes.dat", Note(1, "One", "Alpha note") + Note(2, "Two", "Beta note") +
                                   Note(3, "Three", "Gamma note"));
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  QPrinter &printer = book.form->DataCommands()->Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  for (const bool multiple : {true, false}) {
    SCOPED_TRACE(multiple ? "several on a page" : "a page each");
    const std::string pdf = out.File(multiple ? "multiple.pdf" : "single.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    WhenDialogShows([multiple](QDialog &dialog) {
      WriteScreenshot(dialog, "dialog-print");
      dialog.findChild<QComboBox *>("FoldersBox")->setCurrentIndex(1); // all entries
      dialog.findChild<QCheckBox *>("MultipleBox")->setChecked(multiple);
      dialog.findChild<QPushButton *>("PrintBtn")->click();
    });
    book.ClickArea("FontMap", "print");
    EXPECT_EQ(PdfPages(pdf), multiple ? 1 : 3) << Shell("pdftotext -layout '" + pdf + "' -");
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    for (const char *note : {"Alpha note", "Beta note", "Gamma note"})
      EXPECT_NE(text.find(note), std::string::npos) << note << " in " << text;
  }

  std::vector<std::string> shown;
  WhenDialogShows([&](QDialog &dialog) {
    auto *unit = dialog.findChild<QComboBox *>("MeasurmentBox");
    auto *top = dialog.findChild<QLineEdit *>("TopEdit");
    shown.push_back(top->text().toStdString());
    unit->setCurrentIndex(1);
    emit unit->activated(1);
    shown.push_back(top->text().toStdString());
    unit->setCurrentIndex(0);
    emit unit->activated(0);
    shown.push_back(top->text().toStdString());
    top->setText("one inch");
    dialog.findChild<QPushButton *>("PrintBtn")->click(); // refused: stays open
    shown.push_back(dialog.isVisible() ? "open" : "closed");
    dialog.reject();
  });
  book.ClickArea("FontMap", "print");
  EXPECT_EQ(shown, (std::vector<std::string>{"1.00", "2.54", "1.00", "open"}));
  EXPECT_EQ(book.messages, std::vector<std::string>{"Invalid margin format"});
}

// "save" outside the reminders asks first: all data, or the note to RTF.
TEST(DataCommands, TheSaveQuestion) {
  TBook book;
  TempDir out;
  book.saveAs = out.File("note.rtf");
  ASSERT_TRUE(book.Show());
  book.form->PressTab("notes");
  book.Type("NotesRichEdit", "Worth keeping");
  WhenDialogShows([](QDialog &dialog) {
    WriteScreenshot(dialog, "dialog-save");
    dialog.findChild<QRadioButton *>("SaveRtfBtn")->setChecked(true);
    dialog.findChild<QPushButton *>("OKBtn")->click();
  });
  book.ClickArea("SaveMap", "save");
  EXPECT_NE(ReadWholeFile(out.File("note.rtf"), 1 << 20).find("Worth keeping"), std::string::npos);
  EXPECT_FALSE(fs::exists(book.data.File("notes.dat"))) << "only the note was saved";
  WhenDialogShows([](QDialog &dialog) {
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("SaveRtfBtn")->isChecked()) << "the last choice";
    dialog.findChild<QRadioButton *>("SaveAllBtn")->setChecked(true);
    dialog.findChild<QPushButton *>("OKBtn")->click();
  });
  book.ClickArea("SaveMap", "save");
  EXPECT_NE(book.data.Read("notes.dat").find("Worth keeping"), std::string::npos);
}

// Contacts of a CSV file with a header row imported into the address book
// through the dialog: listed at once under their names, the last one shown,
// saved; the diary refuses imports with the message.
TEST(DataCommands, ImportListsTheNewEntriesAtOnce) {
  TBook book;
  TempDir in;
  in.Write("contacts.csv", "First Name,Last Name,E-mail Address\r\n"
                           "Ada,Lovelace,ada@example.org\r\n"
                           "Charles,Babbage,\"charles@example.org\"\r\n");
  book.openFiles = {in.File("contacts.csv")};
  book.data.Write("address.dat", Note(1, "Alan Turing", "Alan Turing"));
  ASSERT_TRUE(book.Show());
  book.form->PressTab("address");
  ChooseRow("ImportTypeBox", ikComma);
  book.openFiles = {in.File("contacts.csv")};
  book.ClickArea("OptionsProMap", "import");
  auto *list = book.Child<TQVCustomListBox>("AddressListBox");
  QStringList captions;
  for (int i = 0; i < list->count(); ++i)
    captions << list->item(i)->text();
  EXPECT_EQ(captions.join('|').toStdString(), "Alan Turing|Ada Lovelace|Charles Babbage");
  EXPECT_EQ(book.Child<TQVRichEditOLE>("AddressRichEdit")->toPlainText().toStdString(),
            "Charles Babbage\nE-mail Address: charles@example.org");
  EXPECT_NE(book.data.Read("address.dat").find("Charles Babbage"), std::string::npos);
  EXPECT_TRUE(book.messages.empty()) << book.messages[0];

  book.form->PressTab("diary");
  book.ClickArea("OptionsProMap", "import");
  EXPECT_EQ(book.messages, std::vector<std::string>{
                               "You can import information only to notes and address sections!"});
}

// One large file: the bar moves inside it, and Cancel while its entries are
// being made adds none of them and writes nothing.
TEST(DataCommands, ImportShowsProgressInsideAFileAndCancelAddsNothing) {
  TBook book;
  TempDir in;
  std::string rows = "First Name,Last Name\r\n";
  for (int i = 0; i < 200000; ++i)
    rows += "Ada" + std::to_string(i) + ",Lovelace\r\n";
  in.Write("contacts.csv", rows);
  book.data.Write("address.dat", Note(1, "Alan Turing", "Alan Turing"));
  const std::string before = book.data.Read("address.dat");
  ASSERT_TRUE(book.Show());
  book.form->PressTab("address");
  ChooseRow("ImportTypeBox", ikComma);
  book.openFiles = {in.File("contacts.csv")};
  // Looks at the bar each time the import lets events through; past 60%
  // (the entries are being made) it presses Cancel.
  std::vector<int> values;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget *widget : QApplication::allWidgets())
      if (auto *bar = qobject_cast<QProgressDialog *>(widget); bar && bar->value() >= 0) {
        values.push_back(bar->value());
        if (bar->value() >= 600) bar->cancel();
      }
  });
  watch.start();
  book.ClickArea("OptionsProMap", "import");
  watch.stop();
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v > 0 && v < 600; }))
      << "no step inside the one file";
  EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int v) { return v >= 600; }));
  EXPECT_EQ(book.Child<TQVCustomListBox>("AddressListBox")->count(), 1);
  EXPECT_EQ(book.data.Read("address.dat"), before);
  EXPECT_TRUE(book.messages.empty()) << book.messages[0];
}

// Into an address book that has no file yet: the entries are listed too.
TEST(DataCommands, ImportIntoANewAddressBook) {
  TBook book;
  TempDir in;
  in.Write("contacts.csv", "First Name,Last Name\r\nAda,Lovelace\r\n");
  book.openFiles = {in.File("contacts.csv")};
  ASSERT_TRUE(book.Show());
  book.form->PressTab("address");
  ChooseRow("ImportTypeBox", ikComma);
  book.ClickArea("OptionsProMap", "import");
  auto *list = book.Child<TQVCustomListBox>("AddressListBox");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text().toStdString(), "Ada Lovelace");
  EXPECT_EQ(book.Child<TQVRichEditOLE>("AddressRichEdit")->toPlainText().toStdString(),
            "Ada Lovelace")
      << book.data.Read("address.dat");
}
