// The commands that move data in and out of the book, as the window's areas
// call them: "save" (all data, or the note to an RTF file), "export",
// "backup", "restore", "print", and "import". Each asks its dialog, works on
// the section that shows, and says what went wrong in words the user can act
// on; long work shows its progress and can be cancelled.
#pragma once

#include "organizer/ui/DataForms.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPrinter;
class QWidget;
class TBookSection;
class TQVRichEditOLE;
struct TOrganizerContext;

// What the commands need of the window.
struct TDataCommandsHost {
  QWidget *Window = nullptr;
  const TOrganizerContext *Context = nullptr;
  std::function<TBookSection *()> OpenedSection; // null on the cover
  std::function<bool()> SaveAll;
  std::function<void()> CloseBook;
  // The data files were replaced by a restore: everything is read again.
  std::function<void()> DataReplaced;
  // Reminders were added to the list: the reminder section shows them.
  std::function<void()> RemindersChanged;
  std::function<void(TQVRichEditOLE &)> SaveToRtf;
};

class TDataCommands : public QObject {
  Q_OBJECT
public:
  explicit TDataCommands(TDataCommandsHost host, QObject *parent = nullptr);
  ~TDataCommands() override;

  void Save();
  // Notes and the address book: text, RTF, comma- and tab-separated, vCard
  // and older data files. The reminder section: an iCalendar file.
  void Import();
  // The reminder section exports its reminders as an iCalendar file.
  void Export();
  void Backup();
  void Restore();
  void Print();

  // The dialogs, for the tests to see.
  TSaveForm *SaveForm() const { return saveForm_; }
  TChoiceForm *ImportForm() const { return importForm_; }
  TExpForm *ExpForm() const { return expForm_; }
  TPrintForm *PrintForm() const { return printForm_; }
  TChoiceForm *BackupForm() const { return backupForm_; }
  TChoiceForm *RestoreForm() const { return restoreForm_; }
  QPrinter &Printer() const { return *printer_; }

private:
  std::string AskFolder(const std::string &caption, bool mustExist) const;
  std::string AskSaveFile(const std::string &caption, const std::string &filter) const;
  std::string AskOpenFile(const std::string &caption, const std::string &filter) const;
  std::vector<std::string> AskOpenFiles(const std::string &caption,
                                        const std::string &filter) const;
  void ImportCalendar();
  void ExportCalendar();

  TDataCommandsHost host_;
  std::unique_ptr<QPrinter> printer_;
  TSaveForm *saveForm_;
  TChoiceForm *importForm_;
  TExpForm *expForm_;
  TPrintForm *printForm_;
  TChoiceForm *backupForm_, *restoreForm_;
};
