// A section kept by a notebook module: a panel on the left page with the entry
// list, the search edit and its buttons, and the module's editor on the right
// page. The diary, notes, address book and help are made on it.
//
// The buttons: "All" lists every entry, "Find" (or Enter in the search edit)
// lists the entries that hold the search text, one of the two stays pressed;
// "New" starts a new entry. FindNext (F3) finds the search text again in the
// editor. The search line's menu chooses how a find takes its words.
#pragma once

#include "notebook/NbFind.h"
#include "organizer/ui/sections/BookSection.h"

#include <memory>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QLineEdit;
class QTimer;
class TQVCustomImageMap;
class TQVCustomListBox;

class TNotebookSection : public TBookSection {
  Q_OBJECT
public:
  struct TNames {
    const char *Section;     // the tab's area: "notes"
    const char *Panel;       // "Notes"
    const char *File;        // "notes.dat"; empty: never saved
    const char *Editor;      // "NotesRichEdit"
    const char *List;        // "NotesListBox"
    const char *Search;      // "NotesEdit"
    const char *Module;      // "NbNotes"
    const char *Find;        // the find button, "NotesFind"
    const char *TitleFormat; // how the list titles entries: "t", "it"
    const char *All;         // "NotesAll"
    const char *New;         // "NewNote"; null: none
  };
  TNotebookSection(const TSectionContext &context, TNames names, TNbModule *module,
                   QObject *parent = nullptr);
  ~TNotebookSection() override;

  std::string Name() const override { return names_.Section; }
  void Load() override;
  void Open() override;
  void Close() override;
  bool Save() override;
  bool IsOpen() const override;
  void Layout(const TBookPageLayout &layout) override;
  void ApplySettings(const TPwSettings &settings) override;
  void FindNext() override;
  // How Find takes the search line: the exact phrase, all or any of its
  // keywords (the search line's menu). A find shown is made again.
  void SetSearchKeywords(TNbSearchKeywords mode);
  void SetWordWrap(bool on) override;
  TQVRichEditOLE *Editor() const override { return editor_; }
  TNbModule *Module() const override { return module_; }

  QWidget *Panel() const { return panel_; }
  TQVCustomListBox *List() const { return list_; }
  QLineEdit *SearchEdit() const { return search_; }

protected:
  // Lays the list, the search edit and the buttons out on a panel of size
  // width x height; the diary puts its calendar under a shorter list.
  virtual void PlaceControls(int width, int height);
  std::string FilePath() const;
  // SyncWithDataFile for the section's file.
  void SyncWithFile();

  TSectionContext context_;
  TNames names_;
  TNbModule *module_;
  QWidget *panel_;
  TQVRichEditOLE *editor_;
  TQVCustomListBox *list_;
  QLineEdit *search_;
  TQVCustomImageMap *find_;
  TQVCustomImageMap *all_;
  TQVCustomImageMap *new_ = nullptr;
  std::vector<QWidget *> buttons_; // under the list, left to right: All, New
  // The data folder, watched while the section shows: a file that another
  // program renamed over the data file is taken in shortly after.
  QFileSystemWatcher *watcher_;
  QTimer *syncTimer_;
};
