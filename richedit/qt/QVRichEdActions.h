// Editing actions bound to menus and shortcuts. Each acts on its Control, or
// else on the visible rich-text editor that has the focus, and enables itself
// by the rules of its kind.
#pragma once

#include <QAction>
#include <QPointer>
#include <functional>

class TQVRichEditOLE;

class TQVRichEditOLEAction : public QAction {
  Q_OBJECT
public:
  explicit TQVRichEditOLEAction(QObject *parent = nullptr);

  // When set, the action follows only this editor (and forgets it when the
  // editor is destroyed).
  void SetControl(TQVRichEditOLE *editor);
  TQVRichEditOLE *Control() const { return control_; }
  TQVRichEditOLE *Target() const;

  // Recomputes Enabled for the current target.
  void Update();

protected:
  virtual void ExecuteTarget(TQVRichEditOLE &editor) = 0;
  virtual bool EnabledFor(TQVRichEditOLE &editor) const;
  // Follows the target's read-only state as it changes.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void Watch(TQVRichEditOLE *editor);
  QPointer<TQVRichEditOLE> control_;
  QPointer<TQVRichEditOLE> watched_;
  QList<QMetaObject::Connection> connections_;
};

#define QV_REO_ACTION(Name)                                                                        \
  class Name : public TQVRichEditOLEAction {                                                       \
  public:                                                                                          \
    using TQVRichEditOLEAction::TQVRichEditOLEAction;                                              \
                                                                                                   \
  protected:                                                                                       \
    void ExecuteTarget(TQVRichEditOLE &editor) override;                                           \
    bool EnabledFor(TQVRichEditOLE &editor) const override;                                        \
  }

QV_REO_ACTION(TactREOSelectAll);
QV_REO_ACTION(TactREOBold);
QV_REO_ACTION(TactREOItalic);
QV_REO_ACTION(TactREOUnderline);
QV_REO_ACTION(TactREOLeftAlign);
QV_REO_ACTION(TactREOCenterAlign);
QV_REO_ACTION(TactREORightAlign);
QV_REO_ACTION(TactREOIncFontSize);
QV_REO_ACTION(TactREODecFontSize);
QV_REO_ACTION(TactREOUndo);
QV_REO_ACTION(TactREOCut);
QV_REO_ACTION(TactREOCopy);
QV_REO_ACTION(TactREOPaste);
QV_REO_ACTION(TactREOPasteSpecial);
QV_REO_ACTION(TactREOInsertObject);
QV_REO_ACTION(TactREOObjectProperties);
// Asks for a font with the font dialog, starting from the selection's, and
// gives it to the selection (or to what is typed next).
QV_REO_ACTION(TactREOFont);
#undef QV_REO_ACTION

// Calls ExecProc with the editor, then focuses the editor.
class TactREOProc : public TQVRichEditOLEAction {
public:
  using TQVRichEditOLEAction::TQVRichEditOLEAction;
  std::function<void(TQVRichEditOLE &)> ExecProc;

protected:
  void ExecuteTarget(TQVRichEditOLE &editor) override;
};

// Calls ExecProc with the focused edit control (any line or text editor),
// then focuses it. Always enabled.
class TactEditProc : public QAction {
  Q_OBJECT
public:
  explicit TactEditProc(QObject *parent = nullptr);
  std::function<void(QWidget &)> ExecProc;
};
