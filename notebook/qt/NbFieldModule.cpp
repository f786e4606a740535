// The field notebook module: labelled field edits and the appendix, joined
// into and split out of the entry's editor.
#include "notebook/qt/NbFieldModule.h"

#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "richedit/RtfWriter.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "richedit/qt/RtfTextDocument.h"
#include "skin/qt/QVGraphics.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {
// A line of the editor as a field shows it: embedded objects leave no text.
QString FieldText(const QTextBlock &block) {
  QString text = block.text();
  text.remove(QChar::ObjectReplacementCharacter);
  return text;
}
} // namespace

TNbFieldModule::TNbFieldModule(QObject *parent) : TNbTreeModule(parent) {}

TNbFieldModule::~TNbFieldModule() = default;

void TNbFieldModule::SetFieldsBox(QScrollArea *box) {
  if (fieldsBox_) disconnect(fieldsBox_, nullptr, this, nullptr);
  fieldsBox_ = box;
  fieldLabels_.clear();
  fieldEdits_.clear();
  if (box)
    connect(box, &QObject::destroyed, this, [this] {
      fieldsBox_ = nullptr;
      fieldLabels_.clear();
      fieldEdits_.clear();
    });
}

void TNbFieldModule::SetAppendix(TQVRichEditOLE *editor) {
  if (appendix_) disconnect(appendix_, nullptr, this, nullptr);
  appendix_ = editor;
  if (!editor) return;
  editor->SetWordWrap(WordWrap());
  connect(editor, &QObject::destroyed, this, [this] { appendix_ = nullptr; });
}

void TNbFieldModule::SetFLDControl(QWidget *control) {
  if (fldControl_) disconnect(fldControl_, nullptr, this, nullptr);
  fldControl_ = control;
  if (control) connect(control, &QObject::destroyed, this, [this] { fldControl_ = nullptr; });
}

bool TNbFieldModule::HasFields() const {
  return !Store().Fields(activeFolder_).empty();
}

// The edits stand for the active folder's fields only after they were built
// for it, and only inside a fields box.
bool TNbFieldModule::FieldsShown() const {
  return fieldsBox_ && NbEdit() && HasFields() &&
         fieldEdits_.size() == Store().Fields(activeFolder_).size();
}

// ---- building the field editors --------------------------------------------

void TNbFieldModule::BuildFieldEditors() {
  const TNbFields &fields = Store().Fields(activeFolder_);
  if (!fieldsBox_ || fields.empty()) return;
  const QFont font = DefaultFont ? DefaultFont->Font : fieldsBox_->font();
  QLabel probe(QStringLiteral("Jj"));
  probe.setFont(font);
  const int h = probe.sizeHint().height();
  const int n = static_cast<int>(fields.size());
  const int height = n * (h + 8) + 16;
  fieldsBox_->setFixedHeight(height);

  QWidget *content = fieldsBox_->widget();
  if (!content) {
    content = new QWidget;
    fieldsBox_->setWidget(content);
  }
  for (QWidget *old : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    delete old;
  fieldLabels_.clear();
  fieldEdits_.clear();

  int w = 0;
  for (int i = 0; i < n; ++i) {
    auto *label = new QLabel(AnsiToQString(fields[std::size_t(i)]), content);
    label->setFont(font);
    label->move(8, i * (h + 8) + 8);
    label->resize(label->sizeHint());
    w = std::max(w, label->width());
    label->show();
    fieldLabels_.push_back(label);
  }
  const int boxWidth = fieldsBox_->width();
  for (int i = 0; i < n; ++i) {
    auto *edit = new QLineEdit(content);
    edit->setFrame(false);
    edit->setFont(font);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this,
            GuardSlot([this, edit](const QPoint &at) {
              if (FieldPopupMenu) FieldPopupMenu->popup(edit->mapToGlobal(at));
            }));
    edit->setGeometry(w + 16, i * (h + 8) + 8, std::max(0, boxWidth - w - 24),
                      edit->sizeHint().height());
    edit->show();
    fieldEdits_.push_back(edit);
  }
  const int frame = 2 * fieldsBox_->frameWidth();
  content->resize(std::max(0, boxWidth - frame), std::max(0, height - frame));
  DoActiveChanged(); // fills the new edits from the current entry
}

void TNbFieldModule::AfterFolderChange() {
  TNbTreeModule::AfterFolderChange();
  BuildFieldEditors();
  if (EditVisible()) SetEditVisible(true);
}

void TNbFieldModule::AfterLoad() {
  // The store read every folder's field list with the folders.
  BuildFieldEditors();
  if (EditVisible()) SetEditVisible(true);
  TNbTreeModule::AfterLoad();
}

void TNbFieldModule::AfterFolderDelete(bool lastGone) {
  TNbTreeModule::AfterFolderDelete(lastGone);
  BuildFieldEditors();
  if (lastGone || EditVisible()) SetEditVisible(true);
}

// ---- joining and splitting ---------------------------------------------------

void TNbFieldModule::JoinFields() {
  if (!FieldsShown()) return;
  bool modified = appendix_ && appendix_->document()->isModified();
  for (const QLineEdit *edit : fieldEdits_)
    modified = modified || edit->isModified();
  if (!modified) return;

  // The entry is put together in a copy of the appendix and loaded into the
  // editor as any rich text.
  const std::unique_ptr<QTextDocument> joined(appendix_ ? appendix_->document()->clone()
                                                        : new QTextDocument);
  const bool noAppendix = joined->isEmpty();
  QTextCharFormat fieldFormat;
  if (DefaultFont) {
    fieldFormat.setFont(DefaultFont->Font);
    fieldFormat.setForeground(ToQColor(DefaultFont->Color));
  }
  // Each value becomes a paragraph of its own before the appendix, field 0
  // first; the appendix's first paragraph keeps its own format.
  QTextCursor cursor(joined.get());
  const QTextBlockFormat appendixBlock = cursor.blockFormat();
  const QTextCharFormat appendixChar = cursor.blockCharFormat();
  for (const QLineEdit *edit : fieldEdits_) {
    cursor.insertBlock(appendixBlock, appendixChar);
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(fieldFormat);
    cursor.insertText(edit->text(), fieldFormat);
    cursor.movePosition(QTextCursor::NextBlock);
  }
  // Without an appendix the last field ends the entry: no empty line after it.
  if (noAppendix) {
    cursor.movePosition(QTextCursor::End);
    cursor.deletePreviousChar();
  }
  TQVRichEditOLE *editor = NbEdit();
  editor->SetRichText(WriteRtf(TextDocumentToRtf(*joined)));
  editor->document()->setModified(true);
  // What was typed now lives in the editor, which the store takes.
  for (QLineEdit *edit : fieldEdits_)
    edit->setModified(false);
  if (appendix_) appendix_->document()->setModified(false);
}

void TNbFieldModule::SplitFields() {
  if (!FieldsShown()) return;
  QTextDocument *entry = NbEdit()->document();
  const int n = static_cast<int>(fieldEdits_.size());
  if (appendix_) {
    // The lines after the fields, cut from a copy of the entry: the appendix
    // then loads them as any rich text, laid out afresh.
    const std::unique_ptr<QTextDocument> rest(entry->clone());
    QTextCursor cursor(rest.get());
    const QTextBlock first = rest->findBlockByNumber(n);
    if (first.isValid()) {
      const QTextBlockFormat firstBlock = first.blockFormat();
      const QTextCharFormat firstChar = first.charFormat();
      cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      cursor.setBlockFormat(firstBlock);
      cursor.setBlockCharFormat(firstChar);
    } else {
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
    appendix_->SetRichText(WriteRtf(TextDocumentToRtf(*rest)));
    appendix_->document()->clearUndoRedoStacks();
    appendix_->document()->setModified(false);
  }
  // An entry with fewer lines than fields leaves the other fields empty.
  for (int i = 0; i < n; ++i) {
    const QTextBlock line = entry->findBlockByNumber(i);
    fieldEdits_[std::size_t(i)]->setText(line.isValid() ? FieldText(line) : QString());
  }
}

void TNbFieldModule::DoActiveChanging() {
  JoinFields();
  TNbTreeModule::DoActiveChanging();
}

void TNbFieldModule::DoActiveChanged() {
  SplitFields();
  TNbTreeModule::DoActiveChanged();
}

void TNbFieldModule::StoreEntry(std::string id) {
  JoinFields();
  TNbTreeModule::StoreEntry(std::move(id));
}

// ---- the editors' state ------------------------------------------------------

void TNbFieldModule::SetEditVisible(bool value) {
  TQVRichEditOLE *editor = NbEdit();
  TNbTreeModule::SetEditVisible(value); // the editor follows value
  if (!fldControl_) return;
  if (!editor) {
    fldControl_->setVisible(value);
    return;
  }
  const bool fields = value && HasFields();
  fldControl_->setVisible(fields);
  editor->setVisible(value && !fields);
}

void TNbFieldModule::SetWordWrap(bool value) {
  TNbTreeModule::SetWordWrap(value);
  if (appendix_) appendix_->SetWordWrap(value);
}

void TNbFieldModule::SetFieldsWritable(bool writable) {
  const bool readOnly = writable ? ReadOnly || !Loaded() : true;
  if (appendix_) appendix_->setReadOnly(readOnly);
  for (QLineEdit *edit : fieldEdits_)
    edit->setReadOnly(readOnly);
}

void TNbFieldModule::ClearEditor() {
  TNbTreeModule::ClearEditor();
  const bool locked = ReadOnly || !AutoNewEntry;
  if (appendix_) {
    ResetEditor(appendix_);
    appendix_->setReadOnly(locked || !Loaded());
  }
  // Empty fields, so that nothing of the entry shown before stays on screen
  // to be joined into another one.
  for (QLineEdit *edit : fieldEdits_) {
    edit->setText(QString());
    if (fieldsBox_ && locked) edit->setReadOnly(true);
  }
}

void TNbFieldModule::NewEntry() {
  TNbTreeModule::NewEntry();
  SetFieldsWritable(!CurrentId().empty() || AutoNewEntry);
}

void TNbFieldModule::ShowEntry(TNbObject *entry) {
  TNbTreeModule::ShowEntry(entry);
  SetFieldsWritable(!CurrentId().empty() || AutoNewEntry);
}
