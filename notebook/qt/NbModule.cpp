// The notebook module: current entry, storing, showing, listing, deleting.
#include "notebook/qt/NbModule.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbPrint.h"
#include "richedit/RtfPlainText.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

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
    : QObject(parent), dataList_(std::make_unique<TNbDataList>(photo)) {}

TNbModule::~TNbModule() = default;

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
  dataList_->Reset();
  activeFolder_ = 0;
  loadFailed_ = false;
  try {
    if (LoadDefault) {
      LoadDefaultEntries();
      dataList_->MergeFile(path, 0, nbmRenumber);
    } else {
      dataList_->LoadFolder(path, 0);
    }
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
  AfterLoad();
}

void TNbModule::AfterLoad() {
  RecolorAll();
  SetShowAll(showAll_);
}

bool TNbModule::SaveToFile(const std::string &path, bool force) {
  StoreEntry(currentId_);
  if (loadFailed_) return false;
  TNbData &folder = dataList_->Folders(0);
  if (!force && !folder.Modified) return true;
  const std::vector<std::string> skip(defaultIds_.begin(), defaultIds_.end());
  return dataList_->SaveFolder(path, skip, 0);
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
  BeforeStore();
  if (id.empty() && AutoNewEntry) {
    id = dataList_->NewId();
    currentId_ = id;
  }
  if (id.empty()) return;
  const std::string content = nbEdit_->GetRichText();
  TNbObject *entry = dataList_->PutEntry(id, EntryTitleFromEditor(), nbmReplace, activeFolder_,
                                         FirstCharColorFromEditor(), content);
  // Stored: the next store has nothing new to write until the user types.
  nbEdit_->document()->setModified(false);
  Recolor(entry);
  ListEntry(entry, true);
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
  nbEdit_->viewport()->update();
  SetEditorReadOnly(IsDefault(entry) || ReadOnly);
}

void TNbModule::ClearEditor() {
  if (!nbEdit_) return;
  nbEdit_->setReadOnly(false);
  nbEdit_->clear();
  QTextCharFormat format;
  if (DefaultFont) {
    format.setFont(DefaultFont->Font);
    format.setForeground(ToQColor(DefaultFont->Color));
    nbEdit_->document()->setDefaultFont(DefaultFont->Font);
  }
  nbEdit_->setCurrentCharFormat(format);
  QTextCursor cursor(nbEdit_->document());
  cursor.setBlockFormat(QTextBlockFormat());
  cursor.setBlockCharFormat(format);
  nbEdit_->document()->clearUndoRedoStacks();
  SetEditorReadOnly(ReadOnly || !AutoNewEntry);
  nbEdit_->document()->setModified(false);
}

void TNbModule::NewEntry() {
  currentId_ = dataList_->NewId();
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

void TNbModule::ListEntry(TNbObject *entry, bool update) {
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
  if (!SearchEdit || !searchBox_ || SearchEdit->text().isEmpty()) return;
  const std::string needle = AnsiLowerCase(QStringToAnsi(SearchEdit->text()));
  ClearList();
  ++selecting_;
  const TQVSortStyle style = searchBox_->SortStyle();
  searchBox_->SetSortStyle(TQVSortStyle::soNone);
  for (int f = 0; f < dataList_->Count(); ++f) {
    if (!SearchAll && f != activeFolder_) continue;
    const TNbData &folder = dataList_->Folders(f);
    for (int i = 0; i < folder.Count(); ++i)
      if (AnsiLowerCase(RtfToPlainText(folder.Items(i)->Content)).find(needle) != std::string::npos)
        ListEntry(folder.Items(i), false);
  }
  searchBox_->SetSortStyle(style);
  --selecting_;
}

void TNbModule::SelectInList(TNbObject *entry, int) {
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
  if (key != Qt::Key_Delete || shift != Qt::NoModifier || !Editable() || !searchBox_) return;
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
    if (entry && !entry->IsFolder && dataList_->LocateEntry(entry, folder, index))
      dataList_->Folders(folder).Delete(index);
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
