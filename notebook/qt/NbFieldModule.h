// The field notebook module: a folder notebook whose folders may name fields
// (their .FLD files). In such a folder the first lines of every entry are
// edited as labelled one-line edits, one per field, and the rest of the
// entry in a second rich-text editor, the appendix; the main editor, hidden
// then, still holds the whole entry. Before the current entry changes and
// before every store, what was typed into the fields or the appendix is
// joined back into the main editor; after the entry changed, it is split out
// again. A folder without fields shows the main editor as the tree module
// does.
#pragma once

#include "notebook/qt/NbTreeModule.h"

#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QWidget;

class TNbFieldModule : public TNbTreeModule {
  Q_OBJECT
public:
  explicit TNbFieldModule(QObject *parent = nullptr);
  ~TNbFieldModule() override;

  // The popup menu of the field edits.
  QMenu *FieldPopupMenu = nullptr;
  // The scroll box that holds the field labels and edits; the module sizes
  // its height and owns what is in it.
  QScrollArea *FieldsBox() const { return fieldsBox_; }
  void SetFieldsBox(QScrollArea *box);
  // The rest of the entry below the fields.
  TQVRichEditOLE *Appendix() const { return appendix_; }
  void SetAppendix(TQVRichEditOLE *editor);
  // Shown instead of the main editor while the active folder has fields
  // (usually the panel holding FieldsBox and Appendix).
  QWidget *FLDControl() const { return fldControl_; }
  void SetFLDControl(QWidget *control);

  // The field edits and their labels for the active folder, in field order.
  const std::vector<QLineEdit *> &FieldEdits() const { return fieldEdits_; }
  const std::vector<QLabel *> &FieldLabels() const { return fieldLabels_; }
  // Whether the active folder has fields.
  bool HasFields() const;

  // With both FLDControl and an editor: true shows FLDControl when the
  // active folder has fields and the editor otherwise, false hides both.
  // With only one of them, that one follows value.
  void SetEditVisible(bool value) override;
  void SetWordWrap(bool value) override;
  // Joins the fields and the appendix into the editor first.
  void StoreEntry(std::string id) override;
  void ClearEditor() override;
  void NewEntry() override;
  void ShowEntry(TNbObject *entry) override;

protected:
  void DoActiveChanging() override;
  void DoActiveChanged() override;
  void AfterFolderChange() override;
  void AfterLoad() override;
  void AfterFolderDelete(bool lastGone) override;

private:
  // Labels and edits for the active folder's fields, laid out in the fields
  // box, then filled from the current entry.
  void BuildFieldEditors();
  // The fields and the appendix into the editor, when any of them changed.
  void JoinFields();
  // The editor's first lines into the fields, the rest into the appendix.
  void SplitFields();
  bool FieldsShown() const;
  void SetFieldsWritable(bool writable);

  QScrollArea *fieldsBox_ = nullptr;
  TQVRichEditOLE *appendix_ = nullptr;
  QWidget *fldControl_ = nullptr;
  std::vector<QLabel *> fieldLabels_;
  std::vector<QLineEdit *> fieldEdits_;
};
