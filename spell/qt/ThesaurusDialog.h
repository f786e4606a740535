// "Thesaurus": the synonyms of the selected word, or of the word at the
// cursor. The word's meanings are listed; choosing one lists its synonyms
// (with the thesaurus's notes: "glad (related term)"); choosing a synonym puts
// it into "Replace with".
//   Replace  the word in the entry becomes "Replace with" in the word's letter
//            case and character format (one undo step), and the dialog closes
//   Look Up  looks up "Replace with" instead, for a word of another meaning;
//            Replace still replaces the word of the entry
//   Cancel   closes
// Without synonyms the dialog says "No synonyms found for "word"."; without
// a thesaurus it says which package to install.
#pragma once

#include "spell/Thesaurus.h"

#include <QDialog>
#include <QPointer>
#include <QTextCursor>

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TQVRichEditOLE;
class TSpellService;

class TThesaurusDialog : public QDialog {
  Q_OBJECT
public:
  TThesaurusDialog(TQVRichEditOLE &editor, TSpellService &spelling, QWidget *parent = nullptr);

  // The word of the entry that Replace replaces.
  QString Word() const;
  QString Status() const;
  // Lists the meanings of word; the first one is chosen.
  void LookUp(const QString &word);

private:
  void ShowSynonyms(int meaning);
  void Replace();

  QPointer<TQVRichEditOLE> editor_;
  QTextDocument *document_;
  TSpellService &spelling_;
  QTextCursor word_; // the word in the entry
  std::vector<TThesaurusMeaning> meanings_;
  QLineEdit *lookedUp_;
  QListWidget *meaningList_;
  QListWidget *synonymList_;
  QLineEdit *replaceWith_;
  QLabel *status_;
  QPushButton *replace_;
  QPushButton *lookUp_;
};

// Opens the dialog for editor, modal to its window; it deletes itself when
// closed. Returned for tests.
TThesaurusDialog *OpenThesaurusDialog(TQVRichEditOLE &editor, TSpellService &spelling);
