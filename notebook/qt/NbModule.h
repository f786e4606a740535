// The notebook module: binds a section's entries (a data list), its data file,
// its rich-text editor, its entry list and its search edit. It decides which
// entry is current and stores the editor back into the entry before anything
// else happens, so nothing typed is lost between the editor and the file.
#pragma once

#include "foundation/QVColors.h"
#include "notebook/NbData.h"
#include "notebook/NbFind.h"
#include "notebook/NbSyncMerge.h"

#include <QFont>
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class QLineEdit;
class QTimer;
class QPrinter;
struct TNbPrintOptions;
class TQVCustomImageList;
class TQVCustomListBox;
class TQVRichEditOLE;

// The font, colour and style a new, empty entry starts with.
struct TNbDefaultFont {
  QFont Font;
  TColor Color = clBlack;
};

// What to export or print: every entry (0), every entry of the active
// folder (1), or the entries the list shows now, the result of a find (2).
inline constexpr int nbkAll = 0, nbkFolder = 1, nbkListed = 2;

class TNbModule : public QObject {
  Q_OBJECT
public:
  explicit TNbModule(QObject *parent = nullptr);
  ~TNbModule() override;

  // Published settings.
  bool DeleteConfirmation = true;
  TQVCustomImageList *Icons = nullptr;
  bool ReadOnly = false;
  bool LoadDefault = false;
  QLineEdit *SearchEdit = nullptr;
  TNbSearchKeywords SearchKeywords = nbsExact;
  bool SearchAll = true;
  std::string TitleFormat = "i";
  bool SearchBoxColor = false;
  TColor DefaultColor = 0;
  std::optional<TNbDefaultFont> DefaultFont;
  bool AutoNewEntry = true;

  bool EditVisible() const { return editVisible_; }
  virtual void SetEditVisible(bool value);
  bool WordWrap() const { return wordWrap_; }
  virtual void SetWordWrap(bool value);
  const std::vector<std::string> &DefaultData() const { return defaultData_; }
  void SetDefaultData(std::vector<std::string> lines); // forgets the default ids
  TQVRichEditOLE *NbEdit() const { return nbEdit_; }
  void SetNbEdit(TQVRichEditOLE *editor);
  TQVCustomListBox *SearchBox() const { return searchBox_; }
  void SetSearchBox(TQVCustomListBox *list);
  bool ShowAll() const { return showAll_; }
  void SetShowAll(bool value);

  TNbDataList &DataList() { return *dataList_; }
  const std::string &CurrentId() const { return currentId_; }
  int ActiveFolder() const { return activeFolder_; }
  void SetActiveFolder(int index);
  bool IsDefault(const TNbObject *entry) const;
  // Whether the module works on a directory of folders (the tree and field
  // modules) instead of one data file.
  bool FolderMode() const { return folderMode_; }
  // False after a load failed: the module then stays empty and read-only and
  // writes nothing, so the file that could not be read is never overwritten.
  bool Loaded() const { return !loadFailed_; }

  // Loads the data file; errors of the file layer (ENbDataCrypt) pass on.
  virtual void LoadFromFile(const std::string &path);
  // Stores the editor, then writes the file when forced or modified. False
  // when nothing could be written (the user gave up, or the load had failed).
  // A file that another copy of the book changed since it was loaded (a sync
  // tool brought it) is merged first (SyncWithFile), so the save never
  // writes over the other copy's entries; when it cannot be read (another
  // password, damaged) the save-error handler is asked and nothing is
  // written meanwhile.
  virtual bool SaveToFile(const std::string &path, bool force);
  // When the data file is not the one loaded or last saved, its entries are
  // merged into the module's (NbSyncWithFile: with nothing unsaved, the
  // module then holds the file as it is, quietly) and shown; the current
  // entry stays current unless the other copy deleted it. The editor is
  // stored first. True when entries changed. Errors of reading the file pass
  // on and change nothing. Nothing for a module that failed to load or works
  // on a directory.
  bool SyncWithFile(const std::string &path);
  void ShowId(const std::string &id);
  // Entries were added to the data list from outside (an import): every
  // entry is listed and id shown. The blank page of an empty book may have
  // lent its id to one of them; it is given up, as nothing was typed on it.
  void ShowAdded(const std::string &id);
  void ShowCurrent();
  void NewEntryCommand();
  void FindNextInText();

  virtual void StoreEntry(std::string id);
  virtual void Activate(TNbObject *entry, const std::string &id, bool selectInList);
  virtual void ShowEntry(TNbObject *entry);
  virtual void ClearEditor();
  virtual void NewEntry();
  virtual void ListAll();
  // Lists an entry of folder folderIndex: with update, the item that holds
  // it takes its new caption (an item is added when none holds it).
  virtual void ListEntry(TNbObject *entry, bool update, int folderIndex);
  virtual void FindEntries();
  void RecolorAll();
  void RecolorFolder(int index);
  void Recolor(TNbObject *entry);
  void LoadDefaultEntries();

  // The Delete key released on the list.
  virtual void ListKeyUp(int key, Qt::KeyboardModifiers shift);
  void ListClick();

  // The entries an export or a print takes (nbkAll, nbkFolder, nbkListed),
  // in list order.
  virtual std::vector<TNbObject *> CollectEntries(int kind);
  // Print the current entry, or the entries of kind, titled title; "Printing
  // Error!" when printing fails. True when printed.
  // Writes the entries of kind in a TNbExportFormat to path (a folder for the
  // formats of one file per entry), with a progress window on long exports;
  // "Cannot save %s." for each file that fails, and the export goes on.
  virtual void ExportEntries(const std::string &path, int format, int kind);
  virtual bool PrintEntry(QPrinter &printer, const std::string &title,
                          const TNbPrintOptions &options);
  virtual bool PrintEntries(QPrinter &printer, const std::string &title,
                            const TNbPrintOptions &options, int kind);

signals:
  void OnActiveChanging();
  void OnActiveChanged();
  // Entries came, changed or went from the data file (SyncWithFile).
  void OnFileMerged();

protected:
  explicit TNbModule(bool photo, QObject *parent);
  bool eventFilter(QObject *watched, QEvent *event) override;

  // Runs before the editor is stored; it may give the current entry a fresh
  // id, which the store then takes.
  virtual void BeforeStore() {}
  virtual void DoActiveChanging();
  virtual void DoActiveChanged();
  virtual void BeforeFolderChange() {}
  virtual void AfterFolderChange() {}
  // Selects the entry's item; in folder mode only when folderIndex (the
  // folder active before the entry was) is the active folder.
  virtual void SelectInList(TNbObject *entry, int folderIndex);
  virtual void ClearList();
  // Reads the module's files into the emptied data list (LoadFromFile's own
  // part); what it throws leaves the module empty and read-only.
  virtual void ReadFiles(const std::string &path);
  virtual void AfterLoad();
  // Whether entries may be changed: not read-only and loaded.
  bool Editable() const { return !ReadOnly && !loadFailed_; }
  // The row of the list that holds entry, or -1.
  int ListRow(const TNbObject *entry) const;
  void SelectRow(int row);
  std::string EntryTitleFromEditor() const;
  TColor FirstCharColorFromEditor() const;
  void SetEditorReadOnly(bool value);
  // Empties an editor and gives it the default font and plain paragraphs,
  // with no undo and not modified (ClearEditor without the read-only rule).
  void ResetEditor(TQVRichEditOLE *editor);
  void DeleteListed(const std::vector<int> &rows);
  // Called for each entry the Delete key removes, or a merge with the data
  // file (SyncWithFile), before it is freed.
  virtual void EntryDeleting(TNbObject *) {}
  // After a merge with the data file, before the entries are listed again.
  virtual void AfterMerge(const TNbSyncReport &) {}

  std::unique_ptr<TNbDataList> dataList_;
  std::unordered_set<std::string> defaultIds_;
  std::string currentId_;
  // The editor holds a new page, no entry (yet): storing it adds an entry,
  // and when its id has an entry by then, that entry takes the page instead
  // of being replaced by it. False while it shows a stored entry.
  bool newPage_ = false;
  int activeFolder_ = 0;
  bool loadFailed_ = false;
  bool folderMode_ = false;
  // The data file's entries and stamp as loaded, saved or last merged.
  TNbSyncBase syncBase_;

private:
  bool SyncsWithFile() const { return !folderMode_ && !loadFailed_; }
  std::vector<std::string> DefaultIds() const;
  // Lists the entries again after a merge and shows what became of the
  // current one.
  void ShowMerged(const TNbSyncReport &report);
  // Shows entry with the new page in the editor after its own text, as what
  // the editor then stores.
  void AppendPageTo(TNbObject &entry);

  // The find texts of each load (TNbFindTextJob), taken from the file that
  // keeps them beside a plain data file or made from the RTF: the job is
  // prepared with the load and run on the work pool at once when it takes
  // kept texts, else shortly after, once the window has shown what it
  // loaded; a find that comes sooner runs it itself rather than making the
  // texts a second time. The entries take the texts when they are made.
  struct TFindTexts;
  void PrepareFindTexts(std::string keptTexts);
  void StartFindTexts();
  void AdoptFindTexts(const TFindTexts *texts);
  void DropFindTexts();
  std::shared_ptr<TFindTexts> findTexts_;
  QTimer *findTextsTimer_;

  TQVRichEditOLE *nbEdit_ = nullptr;
  TQVCustomListBox *searchBox_ = nullptr;
  std::vector<std::string> defaultData_;
  bool editVisible_ = true;
  bool wordWrap_ = true;
  bool showAll_ = true;
  int selecting_ = 0; // the module itself moves the list's selection
};
