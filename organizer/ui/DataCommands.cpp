// The data commands of the organizer window.
#include "organizer/ui/DataCommands.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVFiles.h"
#include "foundation/QVInputFile.h"
#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "notebook/NbFindCache.h"
#include "notebook/NbImport.h"
#include "notebook/NbPassword.h"
#include "notebook/NbVCard.h"
#include "notebook/qt/NbModule.h"
#include "notebook/qt/NbPrint.h"
#include "organizer/core/Backup.h"
#include "organizer/core/DataFolder.h"
#include "organizer/core/ReminderCalendar.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/OrganizerWindow.h"
#include "organizer/ui/sections/BookSection.h"
#include "richedit/qt/QVRichEdOLE.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// A message box with a single OK button and an optional icon.
void Say(const std::string &message, int icon = mtNone) {
  MessageDialog(message, "", icon, MsgButtons(TQVButtonSet::OK), 0);
}

// A path the user typed without an extension gets the one the dialog offers.
std::string WithExtension(std::string path, const std::string &extension) {
  const std::string name = NameOfPath(path);
  // An empty path stays empty, so a cancelled dialog is still seen as a cancel; e.g. "out/list"
  // with ".ics" gives "out/list.ics", while "list.v2" is left as it is.
  if (!path.empty() && name.find('.') == std::string::npos) path += extension;
  return path;
}

// Runs long work under a progress window that shows after a moment; its
// Cancel stops the work (which then leaves nothing half-written).
template <typename Work> auto WithProgress(QWidget *parent, const QString &label, Work &&work) {
  // The bar runs from 0 to 1000, so progress is counted in thousandths. It appears only after 300
  // ms, and with auto-reset off it does not reset when it reaches the maximum. TRestore puts the
  // cursor back even when the work throws.
  QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 1000, parent);
  progress.setWindowTitle(QString::fromLatin1(kPwApplicationTitle));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(300);
  progress.setAutoReset(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // done 3 of total 8 gives 375. A total of zero shows 0 rather than dividing by zero.
  // processEvents keeps Cancel clickable, and once Cancel is clicked the callback returns false so
  // the work stops.
  return work([&progress](std::uint64_t done, std::uint64_t total) {
    progress.setValue(total ? int(done * 1000 / total) : 0);
    QApplication::processEvents();
    return !progress.wasCanceled();
  });
}

// The comparison ignores case, so "a.Rtf" counts; a name with no extension gives an empty string
// and false.
bool IsRtfName(const std::string &path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char &c : extension)
    c = char(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".RTF";
}

// {"a.dat", "b.dat"} gives "a.dat, b.dat"; an empty list gives "".
std::string FilesSaid(const std::vector<std::string> &files) {
  std::string said;
  for (const std::string &file : files)
    said += (said.empty() ? "" : ", ") + file;
  return said;
}

} // namespace

// The dialogs are made once, parented to the host window, and reused by every command. The print
// form is handed the printer that this object owns.
TDataCommands::TDataCommands(TDataCommandsHost host, QObject *parent)
    : QObject(parent), host_(std::move(host)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  PdfWithoutPrinter(*printer_, kPwApplicationTitle);
  saveForm_ = new TSaveForm(host_.Window);
  importForm_ = MakeImportForm(host_.Window);
  expForm_ = new TExpForm(host_.Window);
  printForm_ = new TPrintForm(*printer_, host_.Window);
  backupForm_ = MakeBackupKindForm(QStringLiteral("Backup"), false, host_.Window);
  restoreForm_ = MakeBackupKindForm(QStringLiteral("Restore"), true, host_.Window);
}

TDataCommands::~TDataCommands() = default;

// Each Ask method uses the context's hook when one is set and otherwise a Qt dialog; a cancel
// gives an empty result.
std::string TDataCommands::AskFolder(const std::string &caption, bool mustExist) const {
  if (host_.Context->AskFolder) return host_.Context->AskFolder(caption, mustExist);
  QFileDialog dialog(host_.Window, AnsiToQString(caption),
                     AnsiToQString(host_.Context->ProgramDir));
  // AnyFile lets a folder that does not yet exist be named as a destination.
  dialog.setFileMode(mustExist ? QFileDialog::Directory : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QStringToAnsi(dialog.selectedFiles().first());
}

std::string TDataCommands::AskSaveFile(const std::string &caption,
                                       const std::string &filter) const {
  if (host_.Context->AskSaveFile) return host_.Context->AskSaveFile(caption, filter);
  return QStringToAnsi(QFileDialog::getSaveFileName(host_.Window, AnsiToQString(caption), QString(),
                                                    AnsiToQString(filter)));
}

std::vector<std::string> TDataCommands::AskOpenFiles(const std::string &caption,
                                                     const std::string &filter) const {
  if (host_.Context->AskOpenFiles) return host_.Context->AskOpenFiles(caption, filter);
  std::vector<std::string> files;
  for (const QString &file : QFileDialog::getOpenFileNames(host_.Window, AnsiToQString(caption),
                                                           QString(), AnsiToQString(filter)))
    files.push_back(QStringToAnsi(file));
  return files;
}

// Without its own hook, AskOpenFile reuses the multi-file hook and takes its first file.
std::string TDataCommands::AskOpenFile(const std::string &caption,
                                       const std::string &filter) const {
  if (host_.Context->AskOpenFiles) {
    const std::vector<std::string> files = host_.Context->AskOpenFiles(caption, filter);
    return files.empty() ? std::string() : files.front();
  }
  return QStringToAnsi(QFileDialog::getOpenFileName(host_.Window, AnsiToQString(caption), QString(),
                                                    AnsiToQString(filter)));
}

// The reminder section handles its own saving. Other sections get the save choice, and "Save to
// RTF" does nothing when the section has no editor.
void TDataCommands::Save() {
  TBookSection *section = host_.OpenedSection();
  if (section && section->Name() == "reminder") {
    section->SaveCommand();
    return;
  }
  switch (saveForm_->Ask()) {
  case TSaveForm::SaveAll:
    host_.SaveAll();
    break;
  case TSaveForm::SaveToRtf:
    if (TQVRichEditOLE *editor = section ? section->Editor() : nullptr) host_.SaveToRtf(*editor);
    break;
  case TSaveForm::None:
    break;
  }
}

void TDataCommands::Import() {
  TBookSection *section = host_.OpenedSection();
  if (!section) return;
  if (section->Name() == "reminder") {
    ImportCalendar();
    return;
  }
  TNbModule *module = section->Module();
  if (!module || (section->Name() != "notes" && section->Name() != "address")) {
    Say("You can import information only to notes and address sections!");
    return;
  }
  // A read-only or unloaded module makes the command do nothing, without a message.
  if (module->ReadOnly || !module->Loaded()) return;
  const std::optional<int> kind = importForm_->Ask();
  if (!kind) return;
  struct TKind {
    TNbImportFormat Format;
    const char *Filter;
  };
  static const TKind kinds[] = {
      {TNbImportFormat::Text, "Text and Rich text files (*.txt *.rtf *.TXT *.RTF);;All files (*)"},
      {TNbImportFormat::Comma, "Text files (*.txt *.csv *.TXT *.CSV);;All files (*)"},
      {TNbImportFormat::Tab, "Text files (*.txt *.tsv *.tab *.TXT *.TSV);;All files (*)"},
      {TNbImportFormat::DataFile, "Penwick DAT files (*.dat *.DAT);;All files (*)"},
      {TNbImportFormat::VCard, "vCard files (*.vcf *.vcard *.VCF);;All files (*)"},
  };
  // Clamping makes an out-of-range answer pick the nearest table entry instead of reading past the
  // table.
  const TKind &chosen = kinds[std::clamp(*kind, 0, int(std::size(kinds)) - 1)];
  const std::vector<std::string> files = AskOpenFiles("Import", chosen.Filter);
  // The section is saved first; if that save fails, nothing is imported.
  if (files.empty() || !section->Save()) return;
  TNbImportOptions options;
  if (const TPwSettings *settings = host_.Context->Settings) {
    options.FontName = settings->REFont.Name;
    options.FontSize = settings->REFont.Size;
    // A system colour (the window's text) is black in a file.
    options.FontColor = (settings->REFont.Color & clSystemColor) ? 0 : settings->REFont.Color;
  }
  int added = 0;
  std::string lastId, failed;
  WithProgress(host_.Window, QStringLiteral("Importing..."), [&](const TBackupProgress &progress) {
    // Each file has an equal share of the bar, and moves within it as it is
    // read and its entries are made, so one large file shows progress too.
    constexpr std::uint64_t kFileShare = 1000;
    // With 3 files the total is 3000. Halfway through the second file (done 50 of 100) the bar
    // stands at 1000 + 500 = 1500, which is half of it.
    const std::uint64_t total = files.size() * kFileShare;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Cancel is checked before each file as well as within it.
      if (!progress(i * kFileShare, total)) break;
      const TNbImportProgress within = [&](std::uint64_t done, std::uint64_t of) {
        return progress(i * kFileShare + (of ? done * kFileShare / of : 0), total);
      };
      // Text files are told from RTF by their extension, as the dialog lists them.
      TNbImportFormat format = chosen.Format;
      if (format == TNbImportFormat::Text && IsRtfName(files[i])) format = TNbImportFormat::Rtf;
      try {
        const TNbImportReport report =
            NbImportFile(module->DataList(), files[i], format, options, within);
        added += report.Added;
        if (!report.Ids.empty()) lastId = report.Ids.back();
      } catch (const EAbort &) {
        break; // cancelled: the file's entries were not added, the files before stay
      } catch (const std::exception &e) {
        // A failed file is noted and the loop goes on to the next one.
        failed += std::string("\r\n") + e.what();
      }
    }
    return 0;
  });
  // Only when something was added: the last added entry is shown and the section is saved again.
  if (added > 0) {
    module->ShowAdded(lastId);
    section->Save();
  }
  // The count is reported only alongside failures; a fully successful import shows no message.
  if (!failed.empty())
    Say("Imported " + std::to_string(added) + (added == 1 ? " entry." : " entries.") +
            " These files were not imported:" + failed,
        mtWarning);
}

// Import works only on a reminder file that is wholly loaded. The file is read up to
// kNbMaxImportFileSize, and rem.dat is saved only when reminders were added.
void TDataCommands::ImportCalendar() {
  TReminderList *reminders = host_.Context->Reminders;
  if (!reminders || reminders->FileState() != TReminderFileState::Whole) return;
  const std::string file =
      AskOpenFile("Import Reminders", "iCalendar files (*.ics *.ICS);;All files (*)");
  if (file.empty()) return;
  try {
    const TReminderCalendarReport report = ImportReminderCalendar(
        *reminders, ReadWholeFile(file, kNbMaxImportFileSize), ReminderNoteTextConverters());
    if (report.Added > 0 && !reminders->SaveToFile(host_.Context->DataDir + "rem.dat"))
      Say(Format(RS(RSCannotSave), {host_.Context->DataDir + "rem.dat"}), mtError);
    // Today's list is rebuilt and the host notified even when nothing was added or the save
    // failed.
    reminders->RebuildToday();
    host_.RemindersChanged();
    std::string said = "Imported " + std::to_string(report.Added) +
                       (report.Added == 1 ? " reminder." : " reminders.");
    if (!report.Skipped.empty()) {
      said += " These could not be expressed as reminders and were left out:";
      for (const std::string &skipped : report.Skipped)
        said += "\r\n" + Utf8ToAnsi(skipped);
    }
    Say(said);
  } catch (const std::exception &e) {
    Say(std::string("No reminders were imported. ") + e.what(), mtError);
  }
}

// Export errors are shown as messages and not passed on.
void TDataCommands::ExportCalendar() {
  const TReminderList *reminders = host_.Context->Reminders;
  if (!reminders) return;
  const std::string file = WithExtension(
      AskSaveFile("Export Reminders", "iCalendar files (*.ics);;All files (*)"), ".ics");
  if (file.empty()) return;
  try {
    WriteFileSafely(file, ExportReminderCalendar(*reminders, ReminderNoteTextConverters()));
  } catch (const std::exception &e) {
    Say(Format(RS(RSCannotSave), {file}) + " " + e.what(), mtError);
  }
}

void TDataCommands::Export() {
  TBookSection *section = host_.OpenedSection();
  if (!section) return;
  if (section->Name() == "reminder") {
    ExportCalendar();
    return;
  }
  TNbModule *module = section->Module();
  if (!module) return;
  const std::optional<TExpForm::TChoice> choice = expForm_->Ask(section->Name() == "address");
  if (!choice || !section->Save()) return;
  std::string destination;
  // Format 4 writes vCards straight from the entries of the chosen kind; formats 0 and 1 write
  // into a folder, made if needed; 2 writes RTF, and any other format writes text.
  if (choice->Format == 4) {
    destination =
        WithExtension(AskSaveFile("Export vCard", "vCard files (*.vcf);;All files (*)"), ".vcf");
    if (destination.empty()) return;
    try {
      WriteFileSafely(destination, NbWriteVCards(module->CollectEntries(choice->Kind)));
    } catch (const std::exception &e) {
      Say(Format(RS(RSCannotSave), {destination}) + " " + e.what(), mtError);
    }
    return;
  }
  if (choice->Format <= 1) {
    destination = AskFolder("Choose Destination Directory", false);
    if (destination.empty()) return;
    if (!ForceDirectories(destination)) {
      Say("Cannot make the folder \"" + destination + "\".", mtError);
      return;
    }
  } else if (choice->Format == 2) {
    destination = WithExtension(AskSaveFile("Save As", "Rich Text files (*.rtf)"), ".rtf");
  } else {
    destination =
        WithExtension(AskSaveFile("Save As", "Text files (*.txt);;All files (*)"), ".txt");
  }
  if (destination.empty()) return;
  // The cursor is restored on both paths, and an export error is rethrown to the caller.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    module->ExportEntries(destination, choice->Format, choice->Kind);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}

// Backing up needs every open page saved first; a failed save stops the backup before anything is
// written.
void TDataCommands::Backup() {
  const std::optional<int> kind = backupForm_->Ask();
  if (!kind) return;
  const std::string dataDir = host_.Context->DataDir;
  std::string target;
  if (*kind == bkFolder) {
    target = AskFolder("Choose Destination Directory", false);
    // A folder backup may not target the data folder itself; an archive gets ".tar.gz", so "bk"
    // becomes "bk.tar.gz".
    if (!target.empty() && IsDataFolder(target, dataDir)) {
      Say("That is the folder the data files are kept in: choose another folder for the backup.");
      return;
    }
  } else {
    target = WithExtension(
        AskSaveFile("Backup Archive", "Backup archives (*.tar.gz);;All files (*)"), ".tar.gz");
  }
  if (target.empty() || !host_.SaveAll()) return;
  try {
    const TBackupResult result =
        WithProgress(host_.Window, QStringLiteral("Backing up the data files..."),
                     [&](const TBackupProgress &progress) {
                       return *kind == bkFolder ? BackupToFolder(dataDir, target, progress)
                                                : BackupToArchive(dataDir, target, progress);
                     });
    // A cancelled backup says nothing.
    if (result.Cancelled) return;
    if (result.Files.empty())
      Say("There are no data files to back up yet.");
    else
      Say("Backed up " + FilesSaid(result.Files) + " to \"" + target + "\".");
  } catch (const EBackupError &e) {
    Say(std::string("The backup was not made. ") + e.what(), mtError);
  }
}

// The order matters: ask, refuse the data folder, save everything, close the book, restore, drop
// the find caches of enciphered files, then tell the host the data was replaced.
void TDataCommands::Restore() {
  const std::optional<int> kind = restoreForm_->Ask();
  if (!kind) return;
  const std::string dataDir = host_.Context->DataDir;
  const std::string source =
      *kind == bkFolder
          ? AskFolder("Choose Source Directory", true)
          : AskOpenFile("Choose Backup Archive", "Backup archives (*.tar.gz *.tgz);;All files (*)");
  if (source.empty()) return;
  if (*kind == bkFolder && IsDataFolder(source, dataDir)) {
    Say("That is the folder the data files are kept in: choose the folder of a backup.");
    return;
  }
  // What is typed reaches the files first, so that nothing held on the
  // pages is written over the restored files later.
  if (!host_.SaveAll()) return;
  host_.CloseBook();
  try {
    const TBackupResult result = WithProgress(
        host_.Window, QStringLiteral("Restoring the data files..."),
        [&](const TBackupProgress &progress) { return RestoreBackup(source, dataDir, progress); });
    if (result.Cancelled) return;
    // A restored file under a password keeps no plain words beside it.
    for (const std::string &path : NotebookDataFiles(dataDir))
      if (NbAnyFileEnciphered({path})) NbForgetFindCache(path);
    host_.DataReplaced();
    Say("Restored " + FilesSaid(result.Files) + " from \"" + source + "\".");
  } catch (const EBackupError &e) {
    Say(std::string("Nothing was restored; the data files are as they were. ") + e.what(), mtError);
  }
}

// The section is saved before anything else. The photo album gets a message, while the reminder
// section and sections without a module return silently.
void TDataCommands::Print() {
  TBookSection *section = host_.OpenedSection();
  if (!section || !section->Save()) return;
  if (section->Name() == "photo") {
    Say("Print option is not available in Photo Album!");
    return;
  }
  TNbModule *module = section->Module();
  if (!module || section->Name() == "reminder") return;
  const std::optional<TPrintChoice> choice = printForm_->Ask();
  if (!choice) return;
  TNbPrintOptions options;
  options.Left = choice->Left;
  options.Top = choice->Top;
  options.Right = choice->Right;
  options.Bottom = choice->Bottom;
  // When the margins are not in inches they are taken as centimetres.
  options.Centimetres = !choice->Inches;
  options.Continuous = choice->Multiple;
  options.Copies = choice->Copies;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // Scope 0 prints the current entry, 1 prints all entries, and any other value prints the
    // listed ones; the cursor is restored before an error is rethrown.
    if (choice->Scope == 0)
      module->PrintEntry(*printer_, kPwApplicationTitle, options);
    else
      module->PrintEntries(*printer_, kPwApplicationTitle, options,
                           choice->Scope == 1 ? nbkAll : nbkListed);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
}
