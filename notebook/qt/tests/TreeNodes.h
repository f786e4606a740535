// What the folder module tests do with a tree: find a node by its caption,
// click it as a user picks it, and show the tree as text.
#pragma once

#include "notebook/NbData.h"
#include "skin/qt/QVCtrl.h"

#include <QTest>
#include <gtest/gtest.h>
#include <string>

// The first node with the caption, anywhere in the tree; a failure when none.
inline QTreeWidgetItem *FindNode(TQVCustomTreeView &tree, const std::string &caption) {
  const auto found =
      tree.findItems(QString::fromStdString(caption), Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) ADD_FAILURE() << "no node " << caption;
  return found.isEmpty() ? nullptr : found.front();
}

// Clicks the node with the caption (its parents are opened first so that it
// shows). A click on the selected node would start editing its label, so the
// selected node is left as it is.
inline void PickNode(TQVCustomTreeView &tree, const std::string &caption) {
  QTreeWidgetItem *node = FindNode(tree, caption);
  ASSERT_NE(node, nullptr);
  tree.scrollToItem(node);
  if (tree.currentItem() == node) return;
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
  ASSERT_EQ(tree.currentItem(), node);
}

// The tree as text: a folder's children in braces after its caption.
inline std::string Dump(const QTreeWidgetItem *node) {
  std::string out = node->text(0).toStdString();
  const TNbObject *object = dynamic_cast<const TNbObject *>(TQVCustomTreeView::NodeObject(node));
  if (!object || !object->IsFolder) return out;
  out += "{";
  for (int i = 0; i < node->childCount(); ++i)
    out += (i ? " " : "") + Dump(node->child(i));
  return out + "}";
}
inline std::string Dump(const TQVCustomTreeView &tree) {
  std::string out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    out += (i ? " " : "") + Dump(tree.topLevelItem(i));
  return out;
}
