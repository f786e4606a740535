// The folder notebook module: a notebook kept as a directory of data files,
// one per folder, shown as a tree of folders and entries. A folder's entries
// are read only when its node is first opened (or when a store, a drop or a
// find needs them), so a folder that was never opened keeps its file as it
// was. Folders are created, renamed in place, moved by dragging and deleted
// with the Delete key; entries move between folders by dragging. Every file
// operation is the store's (TNbFolderStore); this class binds it to the tree.
//
// Tree nodes: a folder node's object is the folder's folder entry, an entry
// node's object the entry; entry nodes are children of their folder's node
// and folder nodes nest like the folders. Only folder nodes can be renamed.
#pragma once

#include "notebook/NbFolders.h"
#include "notebook/qt/NbModule.h"

#include <memory>

class QTreeWidgetItem;
class TQVCustomTreeView;

class TNbTreeModule : public TNbModule {
  Q_OBJECT
public:
  explicit TNbTreeModule(QObject *parent = nullptr);
  ~TNbTreeModule() override;

  TQVCustomTreeView *SearchTree() const { return searchTree_; }
  // Takes the tree's selection, expansion, collapse, in-place editing,
  // key-up and drag-and-drop events; nodes may then be dragged.
  void SetSearchTree(TQVCustomTreeView *tree);
  // Folder nodes show state image 1 when collapsed and 2 when expanded;
  // without, no node shows one (-1).
  bool ShowFolderIcons() const { return showFolderIcons_; }
  void SetShowFolderIcons(bool value);

  TNbFolderStore &Store() { return store_; }
  const TNbFolderStore &Store() const { return store_; }
  // The folder a node stands for (a folder node's folder, an entry node's
  // folder), or -1.
  int FolderOfNode(const QTreeWidgetItem *node) const;
  // The node of a folder or an entry, or nullptr.
  QTreeWidgetItem *NodeOf(const TNbObject *object) const;

  // LoadFromFile(path) loads the directory path (a trailing "/" is added
  // when missing): the folders with their headers, and the tree with a node
  // per folder and per entry of the folders that were open; no other
  // folder's entries yet. EQVFileError when the directory can neither be read
  // nor created.
  // Stores the editor, writes every folder's header and the data files of
  // the loaded folders that changed (all loaded ones when forced); path is
  // not used, the folders keep their own files.
  bool SaveToFile(const std::string &path, bool force) override;

  // A new folder "New Folder" (made unique) with its empty data file made at
  // once; asChild puts it under the selected folder (or the selected entry's
  // folder), else at the top level. It becomes the selected node. Nothing
  // without a tree; EFCreateError when the file cannot be created.
  virtual QTreeWidgetItem *NewFolder(bool asChild);
  // The Delete key released on the tree: deletes the selected folder with
  // the folders below it and their files, or the selected entry, after
  // asking when DeleteConfirmation.
  virtual void TreeKeyUp(int key, Qt::KeyboardModifiers shift);
  // Drops node source on target (nullptr: the empty space below the nodes):
  // a folder goes into the target's folder (the top level for empty space)
  // unless that lies within itself; an entry moves into the target's folder
  // (nothing for empty space), which becomes the active folder. The tree's
  // drop event calls this with the selected node.
  void DragDrop(QTreeWidgetItem *source, QTreeWidgetItem *target);

  void NewEntry() override;
  void ListAll() override;
  void ListEntry(TNbObject *entry, bool update, int folderIndex) override;
  void FindEntries() override;
  // nbkAll: every entry, the tree fully expanded; nbkFolder: the entries
  // under the active folder's node; nbkListed: every entry the tree holds
  // (after a find, the matches). In tree order.
  std::vector<TNbObject *> CollectEntries(int kind) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void BeforeStore() override;
  void SelectInList(TNbObject *entry, int folderIndex) override;
  void ClearList() override;
  void ReadFiles(const std::string &path) override; // the directory
  // Called after folders were deleted, with the active folder's index
  // already following them; lastGone when no folder was left and a new
  // "Default" took their place.
  virtual void AfterFolderDelete(bool lastGone) { static_cast<void>(lastGone); }

  // Reads a folder that is not loaded (with load) and, with addNodes, gives
  // node one child node per entry, then re-sorts and repaints the tree.
  void FillFolder(int index, QTreeWidgetItem *node, bool addNodes, bool load);
  // The folder's node, made with its parents' nodes when missing.
  QTreeWidgetItem *EnsureFolderNode(int index);
  std::vector<std::string> DefaultIdList() const;

private:
  void TreeSelectionChanged(QTreeWidgetItem *node);
  void TreeExpanded(QTreeWidgetItem *node);
  void TreeCollapsed(QTreeWidgetItem *node);
  void TreeNodeChanged(QTreeWidgetItem *node);
  void DragScroll(int y);
  QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, TNbObject *object);
  void SetFolderState(QTreeWidgetItem *node, bool expanded);
  // The module moves the selection itself: the tree's selection change does
  // not activate anything meanwhile.
  void SelectQuietly(QTreeWidgetItem *node);
  void ExpandFully(QTreeWidgetItem *node);
  void ReSort();

  TNbFolderStore store_;
  TQVCustomTreeView *searchTree_ = nullptr;
  bool showFolderIcons_ = true;
  bool expansionAllowed_ = true;
  int quiet_ = 0; // the tree's selection changes activate nothing
};
