// The notebook module: current entry, storing, showing, listing, deleting.
#include "notebook/qt/NbModule.h"

#include "foundation/QVFiles.h"
#include "foundation/QVRes.h"
#include "foundation/QVStream.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/NbExport.h"
#include "notebook/NbFindCache.h"
#include "notebook/qt/NbPrint.h"
#include "notebook/qt/NbWorkPool.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {
// The hourglass for as long as it lives.
class TWait {
public:
  TWait() { BeginWait(); }
  ~TWait() { EndWait(); }
  TWait(const TWait &) = delete;
  TWait &operator=(const TWait &) = delete;
};

TNbObject *EntryOf(const TQVItemObject *object) {
  return const_cast<TNbObject *>(dynamic_cast<const TNbObject *>(object));
}

TColor ColorFromQColor(const QColor &c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}
} // namespace

TNbModule::TNbModule(QObject *parent) : TNbModule(false, parent) {}

TNbModule::TNbModule(bool photo, QObject *parent)
    : QObject(parent), dataList_(std::make_unique<TNbDataList>(photo)),
      findTextsTimer_(new QTimer(this)) {
  // Making the texts beside the loading would slow the opening that shows
  // the entries; a user searches a moment later at the soonest.
  constexpr int kFindTextsDelayMs = 300;
  findTextsTimer_->setSingleShot(true);
  findTextsTimer_->setInterval(kFindTextsDelayMs);
  connect(findTextsTimer_, &QTimer::timeout, this, [this] {
    try {
      StartFindTexts();
    } catch (...) {
      DropFindTexts(); // out of memory: the find makes the texts itself
    }
  });
}

TNbModule::~TNbModule() {
  DropFindTexts();
}

void TNbModule::SetEditVisible(bool value) {
  editVisible_ = value;
  if (nbEdit_) nbEdit_->setVisible(value);
}

void TNbModule::SetWordWrap(bool value) {
  wordWrap_ = value;
  if (nbEdit_) nbEdit_->SetWordWrap(value);
}

void TNbModule::SetDefaultData(std::vector<std::string> lines) {
  defaultData_ = std::move(lines);
  defaultIds_.clear();
}

void TNbModule::SetNbEdit(TQVRichEditOLE *editor) {
  nbEdit_ = editor;
  if (nbEdit_) nbEdit_->SetWordWrap(wordWrap_);
}

void TNbModule::SetSearchBox(TQVCustomListBox *list) {
  if (searchBox_) {
    searchBox_->removeEventFilter(this);
    disconnect(searchBox_, nullptr, this, nullptr);
  }
  searchBox_ = list;
  if (!list) return;
  list->installEventFilter(this);
  // A click and a move of the selection by the keyboard both make the entry
  // under the selection current, as a list box's click event does.
  connect(list, &QListWidget::currentRowChanged, this, GuardSlot([this] { ListClick(); }));
  connect(list, &QListWidget::itemClicked, this, GuardSlot([this] { ListClick(); }));
  connect(list, &QListWidget::itemDoubleClicked, this, GuardSlot([this] { ListClick(); }));
  connect(list, &QObject::destroyed, this, [this] { searchBox_ = nullptr; });
}

bool TNbModule::eventFilter(QObject *watched, QEvent *event) {
  if (watched == searchBox_ && event->type() == QEvent::KeyRelease) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (!key->isAutoRepeat())
      Guarded([&] { ListKeyUp(key->key(), key->modifiers() & ~Qt::KeypadModifier); });
  }
  return QObject::eventFilter(watched, event);
}

void TNbModule::SetActiveFolder(int index) {
  if (index == activeFolder_ || index < 0 || index >= dataList_->Count()) return;
  BeforeFolderChange();
  activeFolder_ = index;
  AfterFolderChange();
}

bool TNbModule::IsDefault(const TNbObject *entry) const {
  return entry && !defaultIds_.empty() && defaultIds_.count(entry->Id()) != 0;
}

void TNbModule::DoActiveChanging() {
  emit OnActiveChanging();
}
void TNbModule::DoActiveChanged() {
  emit OnActiveChanged();
}

// ---- loading and saving ----------------------------------------------------

void TNbModule::LoadFromFile(const std::string &path) {
  // Text that reached the editor while a failed load left the module
  // read-only belongs to no file; it is not stored into this one.
  if (loadFailed_ && nbEdit_) nbEdit_->document()->setModified(false);
  // The texts of what was loaded before belong to no entry now.
  findTextsTimer_->stop();
  DropFindTexts();
  dataList_->Reset();
  activeFolder_ = 0;
  loadFailed_ = false;
  // Taken before the read: a file rewritten while it is read shows as
  // changed at the next look.
  const TQVFileStamp stamp = QVFileStamp(path);
  try {
    ReadFiles(path);
  } catch (...) {
    // Nothing of the file is in memory: keep the module empty and read-only
    // so that no later save writes over the file it could not read.
    loadFailed_ = true;
    dataList_->Reset();
    defaultIds_.clear();
    ClearList();
    currentId_.clear();
    ClearEditor();
    SetEditorReadOnly(true);
    throw;
  }
  for (int i = 0; i < dataList_->Count(); ++i)
    dataList_->Folders(i).Modified = false;
  if (SyncsWithFile()) syncBase_.Take(dataList_->Folders(0), stamp, DefaultIds());
  // The texts for finding are kept beside a plain data file, and beside a
  // strong one under its own cipher; a legacy one keeps none.
  std::string keptTexts;
  if (!folderMode_ && !path.empty()) {
    if (NbMayKeepFindTexts(path))
      keptTexts = NbFindCachePath(path);
    else
      NbForgetFindCache(path);
  }
  // Taking kept texts is light work: it starts at once, beside the rest of
  // the opening. Making them all from the RTF waits until the opened book
  // shows.
  std::error_code noFile;
  const bool light = !keptTexts.empty() && std::filesystem::exists(keptTexts, noFile);
  try {
    PrepareFindTexts(std::move(keptTexts));
    if (findTexts_ && light) StartFindTexts();
  } catch (...) {
    DropFindTexts(); // out of memory: the find makes the texts itself
  }
  AfterLoad();
  if (findTexts_ && !light) findTextsTimer_->start();
}

// ---- find texts made ahead -------------------------------------------------

struct TNbModule::TFindTexts {
  TFindTexts(const TNbDataList &list, std::string keptTexts, TNbModule *module)
      : Job(list, std::move(keptTexts)), Module(module) {}
  TNbFindTextJob Job;
  // The module to hand the texts to; null once it has let go of them. The
  // worker posts to it under the lock, so the module cannot go meanwhile.
  std::mutex Lock;
  TNbModule *Module;
};

void TNbModule::PrepareFindTexts(std::string keptTexts) {
  DropFindTexts();
  auto texts = std::make_shared<TFindTexts>(*dataList_, std::move(keptTexts), this);
  if (texts->Job.Size() > 0) findTexts_ = std::move(texts);
}

void TNbModule::StartFindTexts() {
  if (!findTexts_) return;
  std::shared_ptr<TFindTexts> texts = findTexts_;
  // Ahead of the thumbnails that may fill the pool: a find waits for these.
  constexpr int kBeforeThumbnails = 1;
  NbWorkPool().start(
      [texts] {
        try {
          texts->Job.Run();
        } catch (...) {
          // Nothing may escape into the pool's thread; entries left without a
          // text make it at the find.
        }
        const std::lock_guard lock(texts->Lock);
        if (TNbModule *module = texts->Module)
          QMetaObject::invokeMethod(
              module,
              [module, texts] {
                try {
                  module->AdoptFindTexts(texts.get());
                } catch (...) {
                  module->DropFindTexts(); // out of memory: the find makes the rest
                }
              },
              Qt::QueuedConnection);
      },
      kBeforeThumbnails);
}

// After the job ran: the entries take their texts, and when the file of kept
// texts missed many of them it is written anew, away from the window thread
// (the job's snapshot holds every text; the entries are not touched).
void TNbModule::AdoptFindTexts(const TFindTexts *texts) {
  if (!findTexts_ || findTexts_.get() != texts) return; // dropped since
  findTexts_->Job.Adopt(*dataList_);
  if (findTexts_->Job.KeptTextsStale())
    NbWorkPool().start([texts = findTexts_] {
      try {
        texts->Job.WriteKeptTexts();
      } catch (...) {
        // Only a cache: the next load makes the texts again.
      }
    });
  DropFindTexts();
}

void TNbModule::DropFindTexts() {
  if (!findTexts_) return;
  findTexts_->Job.Cancel();
  {
    const std::lock_guard lock(findTexts_->Lock);
    findTexts_->Module = nullptr;
  }
  findTexts_.reset();
}

void TNbModule::ReadFiles(const std::string &path) {
  if (LoadDefault) {
    LoadDefaultEntries();
    dataList_->MergeFile(path, 0, nbmRenumber);
  } else {
    dataList_->LoadFolder(path, 0);
  }
}

void TNbModule::AfterLoad() {
  RecolorAll();
  SetShowAll(showAll_);
}

bool TNbModule::SaveToFile(const std::string &path, bool force) {
  StoreEntry(currentId_);
  if (loadFailed_) return false;
  TNbData &folder = dataList_->Folders(0);
  if (SyncsWithFile() && !path.empty()) {
    // What another copy wrote must be in memory before this one writes; a
    // file that cannot be read now is not written over either.
    for (;;) {
      try {
        SyncWithFile(path);
        break;
      } catch (const ENbDataCrypt &) {
      } catch (const EStreamError &) {
      } catch (const EQVFileError &) {
      }
      // Nothing to write, nothing lost: no question then.
      if (!force && !folder.Modified) return true;
      const TNbSaveErrorHandler &ask = dataList_->OnSaveError;
      if (!(ask ? ask(path) : AskRetrySave(path))) return false;
    }
  }
  if (!force && !folder.Modified) return true;
  const std::vector<std::string> skip = DefaultIds();
  // Kept texts under the strong cipher stay beside a strong file; a legacy
  // file keeps none.
  if (!dataList_->Password.empty() && dataList_->Cipher != TNbCipher::Strong)
    NbForgetFindCache(path);
  if (!dataList_->SaveFolder(path, skip, 0)) return false;
  if (SyncsWithFile()) syncBase_.Take(folder, QVFileStamp(path), skip);
  return true;
}

std::vector<std::string> TNbModule::DefaultIds() const {
  return {defaultIds_.begin(), defaultIds_.end()};
}

bool TNbModule::SyncWithFile(const std::string &path) {
  if (!SyncsWithFile() || path.empty()) return false;
  StoreEntry(currentId_);
  const TNbSyncReport report = NbSyncWithFile(*dataList_, 0, path, syncBase_, DefaultIds(),
                                              [this](TNbObject &entry) { EntryDeleting(&entry); });
  if (!report.Changed()) return false;
  AfterMerge(report);
  ShowMerged(report);
  emit OnFileMerged();
  return true;
}

void TNbModule::ShowMerged(const TNbSyncReport &report) {
  RecolorAll();
  if (showAll_)
    ListAll();
  else
    FindEntries();
  const auto has = [this](const std::vector<std::string> &ids) {
    return std::find(ids.begin(), ids.end(), currentId_) != ids.end();
  };
  TNbObject *entry = currentId_.empty() ? nullptr : dataList_->FindEntryById(currentId_);
  if (!entry) {
    // Deleted by the other copy (nothing of it was changed here).
    if (has(report.Deleted)) ShowEntry(nullptr);
    return;
  }
  // A blank page whose id the other copy has taken meanwhile moves on to a
  // fresh id, rather than showing as that entry's page.
  if (newPage_) {
    NewEntry();
    return;
  }
  if (has(report.Taken)) ShowEntry(entry);
  SelectInList(entry, activeFolder_);
}

void TNbModule::LoadDefaultEntries() {
  if (defaultData_.empty()) return;
  dataList_->LoadFolderFromLines(defaultData_, 0);
  dataList_->Folders(0).Modified = false;
  defaultIds_.clear();
  const TNbData &folder = dataList_->Folders(0);
  for (int i = 0; i < folder.Count(); ++i)
    defaultIds_.insert(folder.Items(i)->Id());
  RecolorAll();
}

// ---- the current entry -----------------------------------------------------

std::string TNbModule::EntryTitleFromEditor() const {
  const QTextBlock first = nbEdit_->document()->firstBlock();
  if (!first.isValid()) return {};
  QString text = first.text();
  text.remove(QChar::ObjectReplacementCharacter);
  return QStringToAnsi(text);
}

TColor TNbModule::FirstCharColorFromEditor() const {
  QTextDocument *doc = nbEdit_->document();
  if (doc->isEmpty()) return 0;
  QTextCursor cursor(doc);
  cursor.setPosition(0);
  cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  const QBrush brush = cursor.charFormat().foreground();
  if (brush.style() == Qt::NoBrush) return ColorFromQColor(nbEdit_->palette().text().color());
  return ColorFromQColor(brush.color());
}

void TNbModule::StoreEntry(std::string id) {
  if (!nbEdit_ || !nbEdit_->document()->isModified() || !Editable()) return;
  const bool current = id == currentId_;
  BeforeStore();
  if (current) id = currentId_;
  bool newPage = newPage_;
  if (id.empty() && AutoNewEntry) {
    id = dataList_->NewId();
    currentId_ = id;
    newPage = true;
  }
  if (id.empty()) return;
  // A new page replaces no entry: when its id has one by now (an id handed
  // out again, an entry merged in meanwhile), that entry takes the page.
  if (TNbObject *taken = newPage ? dataList_->FindEntryById(id) : nullptr) AppendPageTo(*taken);
  const std::string content = nbEdit_->GetRichText();
  TNbObject *entry = dataList_->PutEntry(id, EntryTitleFromEditor(), nbmReplace, activeFolder_,
                                         FirstCharColorFromEditor(), content);
  // Stored: the next store has nothing new to write until the user types.
  nbEdit_->document()->setModified(false);
  newPage_ = false;
  Recolor(entry);
  ListEntry(entry, true, activeFolder_);
}

void TNbModule::AppendPageTo(TNbObject &entry) {
  const std::string page = nbEdit_->GetRichText();
  const QString text = nbEdit_->toPlainText();
  ShowEntry(&entry);
  QTextCursor end(nbEdit_->document());
  end.movePosition(QTextCursor::End);
  if (!nbEdit_->document()->isEmpty()) end.insertBlock();
  nbEdit_->setTextCursor(end);
  // Should the page's RTF not read back, its words are kept without formats.
  if (!nbEdit_->InsertRtf(page)) nbEdit_->textCursor().insertText(text);
  nbEdit_->document()->clearUndoRedoStacks();
}

void TNbModule::Activate(TNbObject *entry, const std::string &id, bool selectInList) {
  DoActiveChanging();
  StoreEntry(currentId_);
  currentId_ = id;
  const int previous = activeFolder_;
  if (entry) {
    int folder = -1, index = -1;
    if (entry->IsFolder)
      folder = dataList_->IndexOfFolderEntry(entry);
    else
      dataList_->LocateEntry(entry, folder, index);
    if (folder >= 0) SetActiveFolder(folder);
  }
  ShowEntry(entry);
  // Without an entry, the new page may have opened the entry of its id.
  if (!entry && !currentId_.empty()) entry = dataList_->FindEntryById(currentId_);
  if (selectInList) SelectInList(entry, previous);
  DoActiveChanged();
}

void TNbModule::SetEditorReadOnly(bool value) {
  if (nbEdit_) nbEdit_->setReadOnly(value || loadFailed_);
}

void TNbModule::ShowEntry(TNbObject *entry) {
  if (!entry) {
    if (AutoNewEntry)
      NewEntry();
    else
      ClearEditor();
    return;
  }
  if (entry->IsFolder || !nbEdit_) {
    ClearEditor();
    if (nbEdit_ && AutoNewEntry) SetEditorReadOnly(ReadOnly);
    return;
  }
  nbEdit_->setReadOnly(false);
  nbEdit_->SetRichText(entry->Content.Str());
  nbEdit_->document()->clearUndoRedoStacks();
  nbEdit_->document()->setModified(false);
  newPage_ = false;
  nbEdit_->viewport()->update();
  SetEditorReadOnly(IsDefault(entry) || ReadOnly);
}

void TNbModule::ResetEditor(TQVRichEditOLE *editor) {
  editor->setReadOnly(false);
  editor->clear();
  QTextCharFormat format;
  if (DefaultFont) {
    format.setFont(DefaultFont->Font);
    format.setForeground(ToQColor(DefaultFont->Color));
    editor->document()->setDefaultFont(DefaultFont->Font);
  }
  editor->setCurrentCharFormat(format);
  QTextCursor cursor(editor->document());
  cursor.setBlockFormat(QTextBlockFormat());
  cursor.setBlockCharFormat(format);
  editor->document()->clearUndoRedoStacks();
  editor->document()->setModified(false);
}

void TNbModule::ClearEditor() {
  if (!nbEdit_) return;
  ResetEditor(nbEdit_);
  newPage_ = true;
  SetEditorReadOnly(ReadOnly || !AutoNewEntry);
}

void TNbModule::NewEntry() {
  currentId_ = dataList_->NewId();
  // An id generator may hand out an id that has an entry (the diary's is the
  // day): that entry is shown to be edited, not a blank page over it.
  int folder = -1, index = -1;
  if (TNbObject *taken =
          currentId_.empty() ? nullptr : dataList_->FindEntry(currentId_, folder, index)) {
    const int previous = activeFolder_;
    SetActiveFolder(folder);
    ShowEntry(taken);
    SelectInList(taken, previous);
    return;
  }
  ClearEditor();
  SetEditorReadOnly(!currentId_.empty() || AutoNewEntry ? ReadOnly : true);
  SelectRow(-1);
}

void TNbModule::NewEntryCommand() {
  DoActiveChanging();
  StoreEntry(currentId_);
  NewEntry();
  DoActiveChanged();
}

void TNbModule::ShowId(const std::string &id) {
  if (id == currentId_) return;
  Activate(dataList_->FindEntryById(id), id, true);
}

void TNbModule::ShowAdded(const std::string &id) {
  StoreEntry(currentId_);
  currentId_.clear();
  SetActiveFolder(0);
  SetShowAll(true);
  if (!id.empty()) ShowId(id);
}

void TNbModule::ShowCurrent() {
  int folder = -1, index = -1;
  TNbObject *entry = dataList_->FindEntry(currentId_, folder, index);
  if (entry) SetActiveFolder(folder);
  ShowEntry(entry);
}

void TNbModule::FindNextInText() {
  if (!SearchEdit || !nbEdit_) return;
  nbEdit_->FindNext(QStringToAnsi(SearchEdit->text()));
}

// ---- the list --------------------------------------------------------------

int TNbModule::ListRow(const TNbObject *entry) const {
  if (!searchBox_ || !entry) return -1;
  for (int row = 0, n = searchBox_->count(); row < n; ++row)
    if (searchBox_->ItemObject(row) == entry) return row;
  return -1;
}

void TNbModule::SelectRow(int row) {
  if (!searchBox_) return;
  ++selecting_;
  if (row < 0) searchBox_->clearSelection();
  searchBox_->setCurrentRow(row);
  --selecting_;
}

void TNbModule::ClearList() {
  if (!searchBox_) return;
  ++selecting_;
  searchBox_->clear();
  --selecting_;
}

void TNbModule::ListAll() {
  if (!searchBox_) return;
  ClearList();
  ++selecting_;
  const TQVSortStyle style = searchBox_->SortStyle();
  searchBox_->SetSortStyle(TQVSortStyle::soNone);
  const TNbData &folder = dataList_->Folders(activeFolder_);
  std::vector<std::pair<std::string, TQVItemObject *>> items;
  items.reserve(std::size_t(folder.Count()));
  for (int i = 0; i < folder.Count(); ++i) {
    TNbObject *entry = folder.Items(i);
    items.emplace_back(entry->GetCaption(TitleFormat), entry);
  }
  searchBox_->AddItems(items);
  searchBox_->SetSortStyle(style);
  --selecting_;
}

void TNbModule::ListEntry(TNbObject *entry, bool update, int) {
  if (!searchBox_ || !entry) return;
  ++selecting_;
  const int row = update ? ListRow(entry) : -1;
  if (row >= 0)
    searchBox_->SetItemText(row, entry->GetCaption(TitleFormat));
  else
    searchBox_->AddItem(entry->GetCaption(TitleFormat), entry);
  --selecting_;
}

void TNbModule::FindEntries() {
  if (!SearchEdit || SearchEdit->text().isEmpty()) return;
  const TNbMatcher matcher(SearchEdit->text().toStdString(), SearchKeywords);
  const int range = SearchAll ? -1 : activeFolder_;
  // A find right after loading runs the job that makes the texts (taking
  // the kept ones) on every processor, beside the worker when it has
  // started, and takes them; it never queues behind other work.
  if (findTexts_) {
    findTextsTimer_->stop();
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    findTexts_->Job.Run(
        static_cast<unsigned>(std::min<std::size_t>(threads - 1, findTexts_->Job.Size() / 1000)));
    AdoptFindTexts(findTexts_.get());
  }
  const std::vector<TNbObject *> found = NbFindEntries(*dataList_, range, matcher);
  ClearList();
  if (folderMode_) {
    // Each match goes to the list (and the folder views) with its folder.
    // The matches come in folder order, so one walk over the folders finds
    // every match's folder.
    ++selecting_;
    const TQVSortStyle style = searchBox_ ? searchBox_->SortStyle() : TQVSortStyle::soNone;
    if (searchBox_) searchBox_->SetSortStyle(TQVSortStyle::soNone);
    std::size_t next = 0;
    for (int f = range < 0 ? 0 : range; f < dataList_->Count() && next < found.size(); ++f) {
      const TNbData &folder = dataList_->Folders(f);
      for (int i = 0; i < folder.Count() && next < found.size(); ++i)
        if (folder.Items(i) == found[next]) ListEntry(found[next++], false, f);
      if (range >= 0) break;
    }
    if (searchBox_) searchBox_->SetSortStyle(style);
    --selecting_;
    return;
  }
  if (!searchBox_) return;
  ++selecting_;
  const TQVSortStyle style = searchBox_->SortStyle();
  searchBox_->SetSortStyle(TQVSortStyle::soNone);
  std::vector<std::pair<std::string, TQVItemObject *>> items;
  items.reserve(found.size());
  for (TNbObject *entry : found)
    items.emplace_back(entry->GetCaption(TitleFormat), entry);
  searchBox_->AddItems(items);
  searchBox_->SetSortStyle(style);
  --selecting_;
}

void TNbModule::SelectInList(TNbObject *entry, int folderIndex) {
  if (folderMode_ && folderIndex != activeFolder_) return;
  SelectRow(ListRow(entry));
}

void TNbModule::SetShowAll(bool value) {
  showAll_ = value;
  {
    TWait wait;
    StoreEntry(currentId_);
    if (value)
      ListAll();
    else
      FindEntries();
  }
  if (searchBox_ && searchBox_->count() > 0) {
    SelectRow(0);
    ListClick();
  } else if (AutoNewEntry) {
    NewEntry();
  } else {
    ClearEditor();
  }
}

void TNbModule::ListClick() {
  if (!searchBox_ || selecting_) return;
  const int row = searchBox_->currentRow();
  if (row < 0 || !searchBox_->item(row)->isSelected()) return;
  TNbObject *entry = EntryOf(searchBox_->ItemObject(row));
  if (!entry) return;
  if (entry->Id().empty() || entry->Id() != currentId_) Activate(entry, entry->Id(), false);
}

void TNbModule::ListKeyUp(int key, Qt::KeyboardModifiers shift) {
  if (key != Qt::Key_Delete || shift != Qt::NoModifier || !Editable() || folderMode_ || !searchBox_)
    return;
  if (DeleteConfirmation && MessageDialog(RS(RSSureDeleteSelectedEntry), "", mtQuestion,
                                          MsgButtons(TQVButtonSet::YesNo), 0) != mrYes)
    return;
  // What the user typed into the current entry is kept even when another
  // entry is deleted.
  StoreEntry(currentId_);
  std::vector<int> rows;
  const bool multi = searchBox_->selectionMode() == QAbstractItemView::ExtendedSelection ||
                     searchBox_->selectionMode() == QAbstractItemView::MultiSelection;
  if (multi && !searchBox_->selectedItems().isEmpty()) {
    for (int row = 0; row < searchBox_->count(); ++row)
      if (searchBox_->item(row)->isSelected() && !IsDefault(EntryOf(searchBox_->ItemObject(row))))
        rows.push_back(row);
  } else {
    const int row = searchBox_->currentRow();
    if (row < 0 || !searchBox_->item(row)->isSelected()) return;
    if (IsDefault(dataList_->FindEntryById(currentId_))) return;
    rows.push_back(row);
  }
  DeleteListed(rows);
  if (AutoNewEntry)
    NewEntry();
  else
    ClearEditor();
}

void TNbModule::DeleteListed(const std::vector<int> &rows) {
  ++selecting_;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    TNbObject *entry = EntryOf(searchBox_->ItemObject(*row));
    delete searchBox_->takeItem(*row);
    int folder = -1, index = -1;
    if (entry && !entry->IsFolder && dataList_->LocateEntry(entry, folder, index)) {
      EntryDeleting(entry);
      dataList_->Folders(folder).Delete(index);
    }
  }
  --selecting_;
}

// ---- colours ---------------------------------------------------------------

void TNbModule::Recolor(TNbObject *entry) {
  if (!entry) return;
  if (SearchBoxColor)
    entry->DisplayColor = entry->Color;
  else if (IsDefault(entry))
    entry->DisplayColor = DefaultColor == clNone ? entry->Color : DefaultColor;
  else
    entry->DisplayColor = clWindowText;
}

void TNbModule::RecolorFolder(int index) {
  const TNbData &folder = dataList_->Folders(index);
  for (int i = 0; i < folder.Count(); ++i)
    Recolor(folder.Items(i));
  if (searchBox_) searchBox_->viewport()->update();
}

void TNbModule::RecolorAll() {
  for (int i = 0; i < dataList_->Count(); ++i)
    RecolorFolder(i);
}

// ---- export and print ------------------------------------------------------

std::vector<TNbObject *> TNbModule::CollectEntries(int kind) {
  if ((kind == nbkAll || kind == nbkFolder) && !showAll_) SetShowAll(true);
  std::vector<TNbObject *> entries;
  if (searchBox_) {
    for (int row = 0; row < searchBox_->count(); ++row) {
      TNbObject *entry = EntryOf(searchBox_->ItemObject(row));
      if (entry && !entry->IsFolder) entries.push_back(entry);
    }
  } else {
    const TNbData &folder = dataList_->Folders(activeFolder_);
    for (int i = 0; i < folder.Count(); ++i)
      entries.push_back(folder.Items(i));
  }
  return entries;
}

void TNbModule::ExportEntries(const std::string &path, int format, int kind) {
  StoreEntry(currentId_);
  const std::vector<TNbObject *> entries = CollectEntries(kind);
  QApplication::processEvents();
  // A progress window for exports long enough to notice; it shows after a
  // moment only, so a short export never flashes one.
  QProgressDialog progress(QString(), QStringLiteral("Cancel"), 0,
                           static_cast<int>(entries.size()));
  progress.setWindowTitle(AnsiToQString(ApplicationTitle()));
  progress.setMinimumDuration(500);
  progress.setWindowModality(Qt::ApplicationModal);
  TNbExportEvents events;
  events.OnFileError = [](const std::string &file) {
    MessageDialog(Format(RS(RSCannotSave), {file}), "", mtWarning, MsgButtons(TQVButtonSet::OK), 0);
  };
  events.OnProgress = [&progress](int done, int) {
    if (done % 64 == 0 || done == progress.maximum()) progress.setValue(done);
  };
  events.Cancelled = [&progress] { return progress.wasCanceled(); };
  NbExportEntries(entries, path, static_cast<TNbExportFormat>(format), events);
  progress.setValue(progress.maximum());
}

namespace {
TNbPrintItem PrintItemOf(const TNbObject &entry, const std::string &titleFormat) {
  TNbPrintItem item;
  if (titleFormat.find('i') != std::string::npos) item.Caption = entry.GetCaption("i");
  item.Rtf = entry.Content.Str();
  return item;
}

bool PrintOrReport(QPrinter &printer, const std::string &title, const TNbPrintOptions &options,
                   const std::vector<TNbPrintItem> &items) {
  try {
    NbPrintEntries(printer, title, options, items);
    return true;
  } catch (const std::exception &) {
    MessageDialog(RS(RSPrintingError), "", mtError, MsgButtons(TQVButtonSet::OK), 0);
    return false;
  }
}
} // namespace

bool TNbModule::PrintEntry(QPrinter &printer, const std::string &title,
                           const TNbPrintOptions &options) {
  StoreEntry(currentId_);
  const TNbObject *entry = dataList_->FindEntryById(currentId_);
  std::vector<TNbPrintItem> items;
  if (entry)
    items.push_back(PrintItemOf(*entry, TitleFormat));
  else if (nbEdit_)
    items.push_back({"", nbEdit_->GetRichText()}); // shown but not an entry (yet)
  return PrintOrReport(printer, title, options, items);
}

bool TNbModule::PrintEntries(QPrinter &printer, const std::string &title,
                             const TNbPrintOptions &options, int kind) {
  StoreEntry(currentId_);
  std::vector<TNbPrintItem> items;
  for (const TNbObject *entry : CollectEntries(kind))
    items.push_back(PrintItemOf(*entry, TitleFormat));
  return PrintOrReport(printer, title, options, items);
}
