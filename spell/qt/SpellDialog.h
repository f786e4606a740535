// "Check Spelling": steps through the misspelt words of an editor from the
// cursor to the end, then from the start back to where it began, selecting
// each in the editor. For each: the suggestions and a "Change to" edit
// (holding the first suggestion), and
//   Change      the word becomes the "Change to" text
//   Change All  every occurrence of the word in the entry does (one undo step)
//   Ignore      leaves it and goes on
//   Ignore All  leaves it everywhere until the program ends
//   Add         puts it into the user's word list
//   Close       ends the check
// Changes keep the word's character format and are undone with Ctrl+Z. At the
// end the dialog says "The spelling check is complete."; without a dictionary
// it says which package to install and offers only Close.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TQVRichEditOLE;
class TSpellService;

class TSpellDialog : public QDialog {
  Q_OBJECT
public:
  // Starts at the editor's cursor (the start of its selection); spelling must
  // outlive the dialog.
  TSpellDialog(TQVRichEditOLE &editor, TSpellService &spelling, QWidget *parent = nullptr);

  // The misspelt word shown; "" when there is none (the check is complete).
  QString Word() const;
  // What the dialog says under the word: the problem or the end of the check.
  QString Status() const;
  bool Complete() const { return complete_; }

private:
  QPushButton *AddButton(const char *name, const QString &caption, void (TSpellDialog::*act)());
  // Finds the next misspelt word from from_ and shows it, or ends the check.
  void Next();
  void Show(const QTextCursor &word);
  void Finish(const QString &status);
  void Change();
  void ChangeAll();
  void Ignore();
  void IgnoreAll();
  void Add();
  bool EditorStillThere() const;

  QPointer<TQVRichEditOLE> editor_;
  QTextDocument *document_;
  TSpellService &spelling_;
  QTextCursor start_; // where the check began: it moves with the edits before it
  QTextCursor word_;  // the word shown
  int from_ = 0;
  bool wrapped_ = false;
  bool complete_ = false;
  QLineEdit *notInDictionary_;
  QLineEdit *changeTo_;
  QListWidget *suggestions_;
  QLabel *status_;
  std::vector<QPushButton *> wordButtons_;
};

// Opens the dialog for editor, modal to its window; it deletes itself when
// closed. Returned for tests.
TSpellDialog *OpenSpellDialog(TQVRichEditOLE &editor, TSpellService &spelling);
