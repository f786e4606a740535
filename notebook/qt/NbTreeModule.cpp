// The folder notebook module: folders read on demand, the tree of folders
// and entries, new, rename, move and delete of folders and entries.
#include "notebook/qt/NbTreeModule.h"

#include "foundation/QVRes.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "skin/qt/QVCtrl.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>
#include <exception>

namespace {
// Returns null when the node holds no object or an object that is not a TNbObject. The constness
// of the tree's stored pointer is cast away so that callers can change the entry.
TNbObject *EntryOf(const QTreeWidgetItem *node) {
  return const_cast<TNbObject *>(
      dynamic_cast<const TNbObject *>(TQVCustomTreeView::NodeObject(node)));
}

bool IsFolderNode(const QTreeWidgetItem *node) {
  const TNbObject *object = EntryOf(node);
  return object && object->IsFolder;
}

// The nodes below node (not node itself), in tree order.
template <class F> void ForEachBelow(QTreeWidgetItem *node, F &&visit) {
  for (int i = 0; i < node->childCount(); ++i) {
    visit(node->child(i));
    ForEachBelow(node->child(i), visit);
  }
}
} // namespace

// store_ is bound to the data list that the TNbModule base has set up, because base classes are
// built before members.
TNbTreeModule::TNbTreeModule(QObject *parent) : TNbModule(parent), store_(*dataList_) {
  folderMode_ = true;
}

TNbTreeModule::~TNbTreeModule() = default;

// ---- the tree --------------------------------------------------------------

void TNbTreeModule::SetSearchTree(TQVCustomTreeView *tree) {
  // Detaches the old tree's filters and connections, so it no longer drives this module.
  if (searchTree_) {
    searchTree_->removeEventFilter(this);
    searchTree_->viewport()->removeEventFilter(this);
    disconnect(searchTree_, nullptr, this, nullptr);
  }
  searchTree_ = tree;
  if (!tree) return;
  // Drag and drop events go to the viewport rather than to the tree, so both need the filter.
  tree->installEventFilter(this);
  tree->viewport()->installEventFilter(this);
  connect(tree, &QTreeWidget::currentItemChanged, this,
          GuardSlot([this](QTreeWidgetItem *current, QTreeWidgetItem *) {
            TreeSelectionChanged(current);
          }));
  connect(tree, &QTreeWidget::itemExpanded, this,
          GuardSlot([this](QTreeWidgetItem *node) { TreeExpanded(node); }));
  connect(tree, &QTreeWidget::itemCollapsed, this,
          GuardSlot([this](QTreeWidgetItem *node) { TreeCollapsed(node); }));
  // The end of editing a label in place: the only change of a node's text
  // that the module does not make itself.
  connect(tree, &QTreeWidget::itemChanged, this,
          GuardSlot([this](QTreeWidgetItem *node, int) { TreeNodeChanged(node); }));
  // Forgets a tree that is destroyed, so later calls see no tree instead of a dangling pointer.
  connect(tree, &QObject::destroyed, this, [this] { searchTree_ = nullptr; });
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // Nodes are dragged within the tree; the module moves them itself on the
  // drop, so the drag only ever copies as far as the tree can tell.
  tree->setDragEnabled(true);
  tree->setAcceptDrops(true);
  tree->setDropIndicatorShown(true);
  tree->setDragDropMode(QAbstractItemView::DragDrop);
  tree->setDefaultDropAction(Qt::CopyAction);
}

bool TNbTreeModule::eventFilter(QObject *watched, QEvent *event) {
  // Delete is acted on when the key is released. Auto-repeated releases are skipped, so holding
  // the key deletes only once.
  if (searchTree_ && watched == searchTree_ && event->type() == QEvent::KeyRelease) {
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out, so the keypad's Delete counts as a plain Delete in TreeKeyUp.
    if (!key->isAutoRepeat())
      Guarded([&] { TreeKeyUp(key->key(), key->modifiers() & ~Qt::KeypadModifier); });
  } else if (searchTree_ && watched == searchTree_->viewport()) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto *drag = static_cast<QDragMoveEvent *>(event);
      // A drag from anywhere else is refused and consumed, so the tree's own handling never
      // accepts it.
      if (drag->source() != searchTree_) {
        drag->ignore(); // only nodes of this tree
        return true;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      if (event->type() == QEvent::DragMove)
        Guarded([&] { DragScroll(drag->position().toPoint().y()); });
      // Returning true keeps QTreeWidget from handling the drop itself; DragDrop does the move.
      return true;
    }
    case QEvent::Drop: {
      auto *drop = static_cast<QDropEvent *>(event);
      if (drop->source() != searchTree_) {
        drop->ignore();
        return true;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The dragged node is the current item. The target is null when the drop lands on empty
      // space, which DragDrop treats as the top level.
      QTreeWidgetItem *target = searchTree_->itemAt(drop->position().toPoint());
      Guarded([&] { DragDrop(searchTree_->currentItem(), target); });
      return true;
    }
    default:
      break;
    }
  }
  return TNbModule::eventFilter(watched, event);
}

// State index 1 is a closed folder icon, 2 an open one, and -1 no icon. Turning icons off clears
// every node; turning them on touches only folders.
void TNbTreeModule::SetShowFolderIcons(bool value) {
  if (value == showFolderIcons_) return;
  showFolderIcons_ = value;
  if (!searchTree_) return;
  for (QTreeWidgetItemIterator it(searchTree_); *it; ++it) {
    if (IsFolderNode(*it))
      searchTree_->SetStateIndex(*it, value ? ((*it)->isExpanded() ? 2 : 1) : -1);
    else if (!value)
      searchTree_->SetStateIndex(*it, -1);
  }
}

// For a folder node, returns that folder's own index; for an entry, the index of the folder
// holding it. Returns -1 when the node has no object or the entry is in no folder.
int TNbTreeModule::FolderOfNode(const QTreeWidgetItem *node) const {
  const TNbObject *object = EntryOf(node);
  if (!object) return -1;
  if (object->IsFolder) return dataList_->IndexOfFolderEntry(object);
  int folder = -1, index = -1;
  return dataList_->LocateEntry(object, folder, index) ? folder : -1;
}

QTreeWidgetItem *TNbTreeModule::NodeOf(const TNbObject *object) const {
  return searchTree_ && object ? searchTree_->FindNodeByData(object) : nullptr;
}

// A folder is labelled with its title and an entry with its caption in TitleFormat. Folders are
// editable in place and always show an expand indicator, even before they are read, so expanding
// one can trigger TreeExpanded to load it.
QTreeWidgetItem *TNbTreeModule::AddNode(QTreeWidgetItem *parent, TNbObject *object) {
  auto *node = new QTreeWidgetItem(QStringList{
      AnsiToQString(object->IsFolder ? object->Title : object->GetCaption(TitleFormat))});
  TQVCustomTreeView::SetNodeObject(node, object);
  if (object->IsFolder) {
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  if (parent)
    parent->addChild(node);
  else
    searchTree_->addTopLevelItem(node);
  if (object->IsFolder) searchTree_->SetStateIndex(node, showFolderIcons_ ? 1 : -1);
  return node;
}

// Builds any missing ancestor nodes first. For example, if folder C sits in B, B in A, and none is
// listed, asking for C adds A at the top level, then B, then C. A parent that cannot be found
// leaves the folder at the top level.
QTreeWidgetItem *TNbTreeModule::EnsureFolderNode(int index) {
  if (!searchTree_) return nullptr;
  TNbData &folder = dataList_->Folders(index);
  if (QTreeWidgetItem *node = NodeOf(&folder.FolderEntry())) return node;
  QTreeWidgetItem *parent = nullptr;
  if (folder.Parent) {
    const int parentIndex = dataList_->IndexOfFolderEntry(&folder.Parent->FolderEntry());
    if (parentIndex >= 0) parent = EnsureFolderNode(parentIndex);
  }
  return AddNode(parent, &folder.FolderEntry());
}

void TNbTreeModule::SetFolderState(QTreeWidgetItem *node, bool expanded) {
  if (showFolderIcons_) searchTree_->SetStateIndex(node, expanded ? 2 : 1);
}

// Reapplying the current sort style re-sorts the whole tree after labels or nodes change.
void TNbTreeModule::ReSort() {
  if (searchTree_) searchTree_->SetSortStyle(searchTree_->SortStyle());
}

// quiet_ is a counter rather than a flag, so nested quiet sections work. While it is nonzero,
// TreeSelectionChanged does nothing.
void TNbTreeModule::SelectQuietly(QTreeWidgetItem *node) {
  ++quiet_;
  if (node)
    searchTree_->setCurrentItem(node);
  else
    searchTree_->setCurrentItem(nullptr);
  --quiet_;
}

// load reads the folder through the store. Nodes are added only when addNodes is set and there are
// both a node and a tree, so a search can load folders without touching the tree.
void TNbTreeModule::FillFolder(int index, QTreeWidgetItem *node, bool addNodes, bool load) {
  if (load) store_.FillFolder(index);
  if (!addNodes || !node || !searchTree_) return;
  const TNbData &folder = dataList_->Folders(index);
  for (int i = 0; i < folder.Count(); ++i)
    AddNode(node, folder.Items(i));
  ReSort();
  searchTree_->viewport()->update();
}

void TNbTreeModule::TreeSelectionChanged(QTreeWidgetItem *node) {
  // Selecting a node ends any veto on expansion that ListAll left behind.
  if (quiet_ || !node) return;
  expansionAllowed_ = true;
  if (TNbObject *object = EntryOf(node)) Activate(object, object->Id(), false);
}

void TNbTreeModule::TreeExpanded(QTreeWidgetItem *node) {
  // A veto lasts for one expansion only: the flag is reset before any return.
  const bool allowed = expansionAllowed_;
  expansionAllowed_ = true;
  const TNbObject *object = EntryOf(node);
  if (!object || !object->IsFolder) return;
  const int index = dataList_->IndexOfFolderEntry(object);
  if (index < 0) return;
  // A vetoed expansion is undone, so the folder is not read.
  if (!allowed) {
    node->setExpanded(false);
    return;
  }
  TNbData &folder = dataList_->Folders(index);
  // A folder's file is read the first time its node is opened.
  if (!folder.Loaded) FillFolder(index, node, true, true);
  folder.Open = true;
  SetFolderState(node, true);
}

void TNbTreeModule::TreeCollapsed(QTreeWidgetItem *node) {
  const int index = IsFolderNode(node) ? FolderOfNode(node) : -1;
  if (index < 0) return;
  dataList_->Folders(index).Open = false;
  SetFolderState(node, false);
}

// itemChanged also fires when the module sets a node's text itself. Entry nodes stop at the folder
// check, and a folder whose text equals its title stops at the comparison.
void TNbTreeModule::TreeNodeChanged(QTreeWidgetItem *node) {
  TNbObject *object = EntryOf(node);
  if (!object || !object->IsFolder) return;
  const int index = dataList_->IndexOfFolderEntry(object);
  const std::string title = QStringToAnsi(node->text(0));
  if (index < 0 || title == object->Title) return;
  // The title changes even when the files cannot follow; the next save
  // tries the files again.
  store_.RenameFolder(index, title);
  // The label is reset to the title the store kept. The itemChanged this fires returns at the
  // equality check above.
  node->setText(0, AnsiToQString(object->Title));
  ReSort();
}

void TNbTreeModule::DragScroll(int y) {
  if (!searchTree_) return;
  QWidget *viewport = searchTree_->viewport();
  // Within a few pixels of the viewport's top, the tree scrolls one row up; near the bottom, one
  // row down. For example, with a viewport 200 pixels high, y = 197 scrolls down.
  if (y >= -1 && y <= 4) {
    if (QTreeWidgetItem *top = searchTree_->itemAt(QPoint(1, 1)))
      if (QTreeWidgetItem *above = searchTree_->itemAbove(top)) searchTree_->scrollToItem(above);
  } else if (y >= viewport->height() - 5 && y <= searchTree_->height() + 2) {
    if (QTreeWidgetItem *bottom = searchTree_->itemAt(QPoint(1, viewport->height() - 1)))
      if (QTreeWidgetItem *below = searchTree_->itemBelow(bottom)) searchTree_->scrollToItem(below);
  }
}

// ---- loading and saving ----------------------------------------------------

void TNbTreeModule::ReadFiles(const std::string &path) {
  // Default data is merged in only when LoadDefault is set and there is default data. The ids that
  // come from it are kept, so that saving can be told of them.
  const std::vector<std::string> ids = store_.LoadFromDirectory(
      IncludeDelimiter(path), LoadDefault && !DefaultData().empty() ? &DefaultData() : nullptr);
  defaultIds_ = {ids.begin(), ids.end()};
}

std::vector<std::string> TNbTreeModule::DefaultIdList() const {
  return {defaultIds_.begin(), defaultIds_.end()};
}

// The path is ignored: the store saves to the directory it loaded from.
bool TNbTreeModule::SaveToFile(const std::string &, bool force) {
  // An entry that cannot be stored (its folder's file cannot be read) stays
  // in the editor; the other folders are saved all the same.
  std::exception_ptr failure;
  try {
    StoreEntry(currentId_);
  } catch (...) {
    failure = std::current_exception();
  }
  // After a failed load nothing is written, so folders that were not read are not overwritten. A
  // failure to store the entry is rethrown only after the folders are saved.
  const bool saved = !loadFailed_ && store_.SaveToDirectory(force, DefaultIdList());
  if (failure) std::rethrow_exception(failure);
  return saved;
}

void TNbTreeModule::BeforeStore() {
  // Once the active folder has been read, the current id can no longer clash.
  if (dataList_->Folders(activeFolder_).Loaded) return;
  // A new entry's id was handed out before this folder's ids were known:
  // when the file brings an entry of that id, the new one takes another.
  const bool known = !currentId_.empty() && dataList_->FindEntryById(currentId_);
  FillFolder(activeFolder_, EnsureFolderNode(activeFolder_), true, true);
  if (!known && !currentId_.empty() && dataList_->FindEntryById(currentId_))
    currentId_ = dataList_->NewId();
}

// ---- listing and finding ---------------------------------------------------

void TNbTreeModule::ClearList() {
  if (searchTree_) {
    // quiet_ keeps the selection changes caused by clearing from activating entries.
    ++quiet_;
    searchTree_->clear();
    --quiet_;
  }
  TNbModule::ClearList();
}

void TNbTreeModule::ListAll() {
  TNbModule::ListAll();
  if (!searchTree_) return;
  ++quiet_;
  searchTree_->clear();
  --quiet_;
  // A folder that cannot be read keeps its node without entries; the tree
  // is completed before the first failure is passed on.
  std::exception_ptr failure;
  for (int i = 0; i < dataList_->Count(); ++i) {
    // Every folder gets a node, but only open folders are read (load is folder.Open).
    QTreeWidgetItem *node = EnsureFolderNode(i);
    const TNbData &folder = dataList_->Folders(i);
    try {
      FillFolder(i, node, true, folder.Open);
    } catch (...) {
      if (!failure) failure = std::current_exception();
      // A folder that failed to load is not expanded.
      continue;
    }
    if (folder.Open) node->setExpanded(true);
  }
  ReSort();
  if (searchTree_->topLevelItemCount() > 0 && !searchTree_->currentItem()) {
    QTreeWidgetItem *first = searchTree_->topLevelItem(0);
    // This selection is not quiet: it activates the first node. TreeSelectionChanged sets
    // expansionAllowed_ to true, so the next line must come after it to set the veto.
    searchTree_->setCurrentItem(first);
    // The new entry that follows a listing opens the selected folder only
    // if it was open: a folder nobody opened is not read just for that.
    const int index = IsFolderNode(first) ? FolderOfNode(first) : -1;
    expansionAllowed_ = index < 0 || dataList_->Folders(index).Open;
  }
  searchTree_->viewport()->update();
  if (failure) {
    // After a failure no veto is left pending.
    expansionAllowed_ = true;
    std::rethrow_exception(failure);
  }
}

void TNbTreeModule::ListEntry(TNbObject *entry, bool update, int folderIndex) {
  TNbModule::ListEntry(entry, update, folderIndex);
  if (!searchTree_ || !entry) return;
  // An entry that is already listed is only relabelled and re-sorted. An update for an entry with
  // no node adds it under the active folder.
  if (update) {
    if (QTreeWidgetItem *node = NodeOf(entry)) {
      node->setText(0, AnsiToQString(entry->GetCaption(TitleFormat)));
      ReSort();
      return;
    }
    folderIndex = activeFolder_;
  }
  QTreeWidgetItem *node = AddNode(EnsureFolderNode(folderIndex), entry);
  // The ancestors are opened so that the new node can be seen.
  for (QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent())
    parent->setExpanded(true);
  if (update) {
    ReSort();
    searchTree_->scrollToItem(node);
  }
}

void TNbTreeModule::SelectInList(TNbObject *entry, int folderIndex) {
  TNbModule::SelectInList(entry, folderIndex);
  if (!searchTree_) return;
  QTreeWidgetItem *node = NodeOf(entry);
  // The selection is made quietly, because the base class has already made the entry current.
  SelectQuietly(node);
  if (node) searchTree_->scrollToItem(node);
}

void TNbTreeModule::FindEntries() {
  if (!SearchEdit || SearchEdit->text().isEmpty()) return;
  // Folders not yet read are loaded first, so the search covers them. No nodes are added here.
  for (int i = 0; i < dataList_->Count(); ++i)
    if (SearchAll || i == activeFolder_) FillFolder(i, nullptr, false, true);
  TNbModule::FindEntries();
  if (!searchTree_) return;
  ReSort();
  if (searchTree_->topLevelItemCount() > 0 && !searchTree_->currentItem())
    searchTree_->setCurrentItem(searchTree_->topLevelItem(0));
  searchTree_->viewport()->update();
}

void TNbTreeModule::ExpandFully(QTreeWidgetItem *node) {
  if (!IsFolderNode(node)) return;
  node->setExpanded(true);
  // The children are copied first. Expanding a child may read its folder, which re-sorts the tree
  // and can reorder these children, so iterating live could skip or repeat some.
  std::vector<QTreeWidgetItem *> children;
  for (int i = 0; i < node->childCount(); ++i)
    children.push_back(node->child(i));
  for (QTreeWidgetItem *child : children)
    ExpandFully(child);
}

std::vector<TNbObject *> TNbTreeModule::CollectEntries(int kind) {
  if (!searchTree_) return TNbModule::CollectEntries(kind);
  // Every entry, or a whole folder, is taken only with everything listed.
  if ((kind == nbkAll || kind == nbkFolder) && !ShowAll()) SetShowAll(true);
  // No expansion made here is vetoed.
  expansionAllowed_ = true;
  std::vector<TNbObject *> entries;
  const auto take = [&entries](QTreeWidgetItem *node) {
    TNbObject *entry = EntryOf(node);
    if (entry && !entry->IsFolder) entries.push_back(entry);
  };
  if (kind == nbkFolder) {
    QTreeWidgetItem *folder = EnsureFolderNode(activeFolder_);
    ExpandFully(folder);
    // An empty folder yields no entries.
    if (folder->childCount() == 0) return entries;
    // From the first child through the last one, in tree order.
    QTreeWidgetItem *last = folder->child(folder->childCount() - 1);
    for (QTreeWidgetItemIterator it(folder->child(0)); *it; ++it) {
      take(*it);
      if (*it == last) break;
    }
    return entries;
  }
  std::vector<QTreeWidgetItem *> tops;
  for (int i = 0; i < searchTree_->topLevelItemCount(); ++i)
    tops.push_back(searchTree_->topLevelItem(i));
  for (QTreeWidgetItem *top : tops)
    ExpandFully(top);
  for (QTreeWidgetItemIterator it(searchTree_); *it; ++it)
    take(*it);
  return entries;
}

// ---- new entries and folders -----------------------------------------------

void TNbTreeModule::NewEntry() {
  TNbModule::NewEntry();
  if (!searchTree_) return;
  QTreeWidgetItem *node = searchTree_->currentItem();
  if (!node) return;
  // The folder is opened for the new entry. When an entry node is selected, its folder is selected
  // quietly instead, without activating it.
  if (IsFolderNode(node))
    node->setExpanded(true); // vetoed right after a listing, see ListAll
  else if (node->parent())
    SelectQuietly(node->parent());
  expansionAllowed_ = true;
}

QTreeWidgetItem *TNbTreeModule::NewFolder(bool asChild) {
  if (!searchTree_) return nullptr;
  QTreeWidgetItem *parentNode = nullptr;
  int parentIndex = -1;
  // A child folder goes under the selected folder, or under the folder of the selected entry. With
  // no such folder, or when asChild is false, the new folder goes at the top level.
  if (QTreeWidgetItem *selected = searchTree_->currentItem(); asChild && selected) {
    parentNode = IsFolderNode(selected) ? selected : selected->parent();
    parentIndex = FolderOfNode(parentNode);
    if (parentIndex < 0) parentNode = nullptr;
  }
  const int index = store_.NewFolder(parentIndex);
  QTreeWidgetItem *node = AddNode(parentNode, &dataList_->Folders(index).FolderEntry());
  searchTree_->scrollToItem(node);
  // This selection is not quiet, so the new folder becomes the active one.
  searchTree_->setCurrentItem(node);
  return node;
}

// ---- deleting and dragging -------------------------------------------------

void TNbTreeModule::TreeKeyUp(int key, Qt::KeyboardModifiers shift) {
  if (key != Qt::Key_Delete || shift != Qt::NoModifier || !Editable() || !searchTree_) return;
  QTreeWidgetItem *node = searchTree_->currentItem();
  // While a label is being edited, Delete edits the text and does not delete the node.
  if (!node || searchTree_->IsEditing()) return;
  // The open entry is stored before asking, so nothing typed is lost whichever way the user
  // answers.
  StoreEntry(currentId_);
  if (DeleteConfirmation && MessageDialog(RS(RSSureDeleteSelectedEntry), "", mtQuestion,
                                          MsgButtons(TQVButtonSet::YesNo), 0) != mrYes)
    return;
  TNbObject *object = EntryOf(node);
  if (!object) return;
  bool folderDeleted = false, lastGone = false;
  if (object->IsFolder) {
    const int index = dataList_->IndexOfFolderEntry(object);
    if (index < 0) return;
    int subtree = 0;
    for (int i = 0; i < dataList_->Count(); ++i)
      subtree += store_.IsWithin(i, index) ? 1 : 0;
    // lastGone is set when every folder counts as within the deleted one. For example, with three
    // folders where one holds the other two, deleting that one gives 3 == 3.
    lastGone = subtree == dataList_->Count();
    int active = activeFolder_;
    // The store may move the active folder; the adjusted index is taken only when the delete
    // succeeds.
    if (!store_.DeleteFolder(index, &active)) {
      MessageDialog(store_.LastError(), "", mtError, MsgButtons(TQVButtonSet::OK), 0);
      return;
    }
    activeFolder_ = active;
    folderDeleted = true;
  } else {
    int folder = -1, index = -1;
    if (!dataList_->LocateEntry(object, folder, index)) return;
    // The module's hook runs before the entry leaves its folder, while it can still be read.
    EntryDeleting(object);
    dataList_->Folders(folder).Delete(index);
  }
  ++quiet_;
  // Qt moves the current item off a deleted node. quiet_ keeps that from activating anything until
  // the code below chooses what to show.
  delete node; // the folder's own node and every node below it
  --quiet_;
  if (folderDeleted) AfterFolderDelete(lastGone);
  if (lastGone) {
    // With every folder gone, the list is rebuilt through SetShowAll.
    SetShowAll(ShowAll());
  } else if (QTreeWidgetItem *current = searchTree_->currentItem()) {
    // The selection has moved to another node: that one is shown.
    TreeSelectionChanged(current);
    return;
  }
  if (searchTree_->topLevelItemCount() == 0 || !searchTree_->currentItem()) {
    if (AutoNewEntry)
      NewEntry();
    else
      ClearEditor();
  }
}

void TNbTreeModule::DragDrop(QTreeWidgetItem *source, QTreeWidgetItem *target) {
  // Only nodes of this tree are moved, and only onto this tree.
  if (!searchTree_ || !source || source->treeWidget() != searchTree_ ||
      (target && target->treeWidget() != searchTree_))
    return;
  // The open entry is stored before it can change folders.
  StoreEntry(currentId_);
  TNbObject *object = EntryOf(source);
  if (!object) return;
  int destination = -1;
  QTreeWidgetItem *destinationNode = nullptr;
  if (target) {
    destinationNode = IsFolderNode(target) ? target : target->parent();
    destination = FolderOfNode(destinationNode);
    if (destination < 0) return;
    // The destination is read first, so its own entries are listed before the moved node joins
    // them.
    if (!dataList_->Folders(destination).Loaded)
      FillFolder(destination, destinationNode, true, true);
  } else if (!object->IsFolder) {
    return; // entries live in folders: empty space takes none
  }
  int origin = -1, entryIndex = -1;
  if (object->IsFolder)
    origin = dataList_->IndexOfFolderEntry(object);
  else
    dataList_->LocateEntry(object, origin, entryIndex);
  // A drop into the folder something is already in changes nothing.
  if (origin < 0 || origin == destination) return;
  if (object->IsFolder) {
    if (!store_.MoveFolder(origin, destination)) return; // into itself
  } else {
    store_.MoveEntry(origin, entryIndex, destination);
    // The moved entry's folder becomes the active one.
    SetActiveFolder(destination);
  }
  // The node goes under its new parent as the last child; taking it out
  // forgets the expansion below it, which the folders' open flags restore.
  QTreeWidgetItem *current = searchTree_->currentItem();
  // Taking and adding nodes changes the current item. quiet_ and the restored current item keep
  // the same entry shown.
  ++quiet_;
  QTreeWidgetItem *parent = source->parent();
  QTreeWidgetItem *moved =
      parent ? parent->takeChild(parent->indexOfChild(source))
             : searchTree_->takeTopLevelItem(searchTree_->indexOfTopLevelItem(source));
  if (destinationNode)
    destinationNode->addChild(moved);
  else
    searchTree_->addTopLevelItem(moved);
  // Folders whose open flag is set are expanded again: the moved node itself and every folder
  // under it.
  const auto reopen = [this](QTreeWidgetItem *node) {
    const int index = IsFolderNode(node) ? FolderOfNode(node) : -1;
    if (index >= 0 && dataList_->Folders(index).Open) node->setExpanded(true);
  };
  reopen(moved);
  ForEachBelow(moved, reopen);
  if (current) searchTree_->setCurrentItem(current);
  --quiet_;
}
