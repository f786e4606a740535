// Editing actions.
#include "richedit/qt/QVRichEdActions.h"

#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdOLE.h"

#include <QApplication>
#include <QFontDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

TQVRichEditOLEAction::TQVRichEditOLEAction(QObject *parent) : QAction(parent) {
  // Update runs first, so target and enabled state are current at the moment of triggering;
  // ExecuteTarget runs only if an editor is still found and the action is still enabled.
  connect(this, &QAction::triggered, this, GuardSlot([this] {
            Update();
            if (TQVRichEditOLE *editor = Target(); editor && isEnabled()) ExecuteTarget(*editor);
          }));
  // Without a set control the target follows focus, so each focus change in the application
  // refreshes the action.
  connect(qApp, &QApplication::focusChanged, this, GuardSlot([this] { Update(); }));
  Update();
}

void TQVRichEditOLEAction::SetControl(TQVRichEditOLE *editor) {
  // A set control is targeted whatever has focus; nullptr returns to following the focused editor.
  control_ = editor;
  Update();
}

TQVRichEditOLE *TQVRichEditOLEAction::Target() const {
  if (control_) return control_;
  // The focused widget is the target only if it is a TQVRichEditOLE and visible; otherwise there
  // is no target and the action is disabled.
  auto *focused = qobject_cast<TQVRichEditOLE *>(QApplication::focusWidget());
  return focused && focused->isVisible() ? focused : nullptr;
}

bool TQVRichEditOLEAction::EnabledFor(TQVRichEditOLE &editor) const {
  // The default rule for actions that don't override it: enabled while the editor is writable.
  return !editor.isReadOnly();
}

bool TQVRichEditOLEAction::eventFilter(QObject *watched, QEvent *event) {
  // Only the change of interest is compared with the editor: events that come
  // while the editor is being destroyed (focus out, hide) are passed over
  // before anything treats it as an editor any more.
  if (event->type() == QEvent::ReadOnlyChange &&
      watched == static_cast<const QObject *>(watched_.get()))
    Guarded([this] { Update(); });
  return QAction::eventFilter(watched, event);
}

void TQVRichEditOLEAction::Watch(TQVRichEditOLE *editor) {
  // One editor is watched at a time: switching drops the old connections and event filter before
  // attaching to the new one, so a previous editor no longer updates the action.
  if (editor == watched_) return;
  for (const auto &c : connections_)
    disconnect(c);
  connections_.clear();
  if (watched_) watched_->removeEventFilter(this);
  watched_ = editor;
  if (!editor) return;
  // A read-only editor disables the action, and its shortcut with it; the
  // change itself sends no signal.
  editor->installEventFilter(this);
  // Selection, text and undo changes can alter what EnabledFor returns, for Cut, Copy or Undo
  // among others, so each of them re-runs Update.
  for (auto signal : {&QTextEdit::selectionChanged, &QTextEdit::textChanged})
    connections_ << connect(editor, signal, this, GuardSlot([this] { Update(); }));
  connections_ << connect(editor, &QTextEdit::undoAvailable, this, GuardSlot([this] { Update(); }));
}

void TQVRichEditOLEAction::Update() {
  TQVRichEditOLE *editor = Target();
  // Watch comes before setEnabled so the current target's signals are hooked whenever its state is
  // read.
  Watch(editor);
  setEnabled(editor && EnabledFor(*editor));
}

namespace {
bool HasSelection(TQVRichEditOLE &e) {
  return e.textCursor().hasSelection();
}
void Align(TQVRichEditOLE &e, Qt::Alignment a) {
  e.setAlignment(a);
}
} // namespace

void TactREOSelectAll::ExecuteTarget(TQVRichEditOLE &e) {
  e.selectAll();
}
// Select All stays available in read-only editors.
bool TactREOSelectAll::EnabledFor(TQVRichEditOLE &) const {
  return true;
}
void TactREOBold::ExecuteTarget(TQVRichEditOLE &e) {
  e.ToggleStyle(fsBold);
}
bool TactREOBold::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOItalic::ExecuteTarget(TQVRichEditOLE &e) {
  e.ToggleStyle(fsItalic);
}
bool TactREOItalic::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOUnderline::ExecuteTarget(TQVRichEditOLE &e) {
  e.ToggleStyle(fsUnderline);
}
bool TactREOUnderline::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOLeftAlign::ExecuteTarget(TQVRichEditOLE &e) {
  Align(e, Qt::AlignLeft);
}
bool TactREOLeftAlign::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOCenterAlign::ExecuteTarget(TQVRichEditOLE &e) {
  Align(e, Qt::AlignHCenter);
}
bool TactREOCenterAlign::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREORightAlign::ExecuteTarget(TQVRichEditOLE &e) {
  Align(e, Qt::AlignRight);
}
bool TactREORightAlign::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOIncFontSize::ExecuteTarget(TQVRichEditOLE &e) {
  e.IncreaseFontSize();
}
bool TactREOIncFontSize::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREODecFontSize::ExecuteTarget(TQVRichEditOLE &e) {
  e.DecreaseFontSize();
}
bool TactREODecFontSize::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOUndo::ExecuteTarget(TQVRichEditOLE &e) {
  e.undo();
}
bool TactREOUndo::EnabledFor(TQVRichEditOLE &e) const {
  // Follows the document's undo stack; the undoAvailable connection keeps it current.
  return e.document()->isUndoAvailable();
}
void TactREOCut::ExecuteTarget(TQVRichEditOLE &e) {
  e.cut();
}
bool TactREOCut::EnabledFor(TQVRichEditOLE &e) const {
  return HasSelection(e) && !e.isReadOnly();
}
void TactREOCopy::ExecuteTarget(TQVRichEditOLE &e) {
  e.copy();
}
bool TactREOCopy::EnabledFor(TQVRichEditOLE &e) const {
  // Copy needs a selection but also works in a read-only editor.
  return HasSelection(e);
}
void TactREOPaste::ExecuteTarget(TQVRichEditOLE &e) {
  e.paste();
}
bool TactREOPaste::EnabledFor(TQVRichEditOLE &e) const {
  return e.CanPaste() && !e.isReadOnly();
}
void TactREOPasteSpecial::ExecuteTarget(TQVRichEditOLE &e) {
  e.PasteSpecialDialog();
}
bool TactREOPasteSpecial::EnabledFor(TQVRichEditOLE &e) const {
  return e.CanPaste() && !e.isReadOnly();
}
void TactREOInsertObject::ExecuteTarget(TQVRichEditOLE &e) {
  e.InsertObjectDialog();
}
bool TactREOInsertObject::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}
void TactREOObjectProperties::ExecuteTarget(TQVRichEditOLE &e) {
  e.ObjectPropertiesDialog();
}
bool TactREOObjectProperties::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}

void TactREOFont::ExecuteTarget(TQVRichEditOLE &e) {
  QPointer<TQVRichEditOLE> editor(&e); // the dialog runs events: the editor may go
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, e.currentFont(), e.window());
  // If the editor was destroyed while the dialog ran, nothing more is done.
  if (!editor) return;
  // Read-only is checked again because it may have changed while the dialog was open; focus
  // returns to the editor whether or not a font was chosen.
  if (ok && !editor->isReadOnly()) editor->setCurrentFont(font);
  editor->setFocus();
}
bool TactREOFont::EnabledFor(TQVRichEditOLE &e) const {
  return !e.isReadOnly();
}

void TactREOProc::ExecuteTarget(TQVRichEditOLE &e) {
  // ExecProc is optional; focus returns to the editor whether or not it ran.
  if (ExecProc) ExecProc(e);
  e.setFocus();
}

TactEditProc::TactEditProc(QObject *parent) : QAction(parent) {
  connect(this, &QAction::triggered, this, [this] {
    // Acts only when a line edit, text edit or plain text edit has focus; for any other widget the
    // trigger does nothing, and after ExecProc focus is given back to that widget.
    QWidget *focused = QApplication::focusWidget();
    const bool isEdit = qobject_cast<QLineEdit *>(focused) || qobject_cast<QTextEdit *>(focused) ||
                        qobject_cast<QPlainTextEdit *>(focused);
    if (!isEdit) return;
    if (ExecProc) ExecProc(*focused);
    focused->setFocus();
  });
}
