// The "Check Spelling" dialog.
#include "spell/qt/SpellDialog.h"

#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellService.h"
#include "spell/SpellWords.h"
#include "spell/qt/SpellEditing.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>

#include <exception>

// document_ is kept so that EditorStillThere can tell when the editor has since been given another
// document.
TSpellDialog::TSpellDialog(TQVRichEditOLE &editor, TSpellService &spelling, QWidget *parent)
    : QDialog(parent), editor_(&editor), document_(editor.document()), spelling_(spelling) {
  setObjectName(QStringLiteral("SpellDialog"));
  notInDictionary_ = new QLineEdit(this);
  notInDictionary_->setObjectName(QStringLiteral("NotInDictionary"));
  notInDictionary_->setReadOnly(true);
  changeTo_ = new QLineEdit(this);
  changeTo_->setObjectName(QStringLiteral("ChangeTo"));
  suggestions_ = new QListWidget(this);
  suggestions_->setObjectName(QStringLiteral("Suggestions"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);

  auto *grid = new QGridLayout(this);
  auto *notInLabel = new QLabel(QStringLiteral("&Not in dictionary:"), this);
  notInLabel->setBuddy(notInDictionary_);
  auto *changeLabel = new QLabel(QStringLiteral("C&hange to:"), this);
  changeLabel->setBuddy(changeTo_);
  auto *suggestionsLabel = new QLabel(QStringLiteral("&Suggestions:"), this);
  suggestionsLabel->setBuddy(suggestions_);
  grid->addWidget(notInLabel, 0, 0);
  grid->addWidget(notInDictionary_, 0, 1);
  grid->addWidget(changeLabel, 1, 0);
  grid->addWidget(changeTo_, 1, 1);
  grid->addWidget(suggestionsLabel, 2, 0, Qt::AlignTop);
  // The suggestions span rows 2 to 5 in column 1. The word buttons fill columns 2 and 3 of rows 1
  // to 3. Close shares row 3 with Add, and the status takes row 6 across all four columns.
  grid->addWidget(suggestions_, 2, 1, 4, 1);
  // Each pair is one grid row: left in column 2, right in column 3. Add has no partner.
  const std::pair<QPushButton *, QPushButton *> rows[] = {
      {AddButton("Ignore", QStringLiteral("&Ignore"), &TSpellDialog::Ignore),
       AddButton("IgnoreAll", QStringLiteral("I&gnore All"), &TSpellDialog::IgnoreAll)},
      {AddButton("Change", QStringLiteral("&Change"), &TSpellDialog::Change),
       AddButton("ChangeAll", QStringLiteral("Change A&ll"), &TSpellDialog::ChangeAll)},
      {AddButton("Add", QStringLiteral("&Add"), &TSpellDialog::Add), nullptr}};
  int row = 1;
  for (const auto &[left, right] : rows) {
    grid->addWidget(left, row, 2);
    if (right) grid->addWidget(right, row, 3);
    ++row;
  }
  auto *close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  grid->addWidget(close, 3, 3);
  grid->addWidget(status_, 6, 0, 1, 4);

  connect(suggestions_, &QListWidget::currentTextChanged, this, GuardSlot([this](const QString &s) {
            // clear() can report an empty current text; it is skipped so that "Change to" is not
            // wiped.
            if (!s.isEmpty()) changeTo_->setText(s);
          }));
  connect(suggestions_, &QListWidget::itemDoubleClicked, this, GuardSlot([this] { Change(); }));

  setWindowTitle(QStringLiteral("Check Spelling (%1)")
                     .arg(QString::fromStdString(spelling_.SpellingLanguage())));
  resize(460, 260);
  // The check starts at the cursor, or at the start of the selection.
  start_ = QTextCursor(document_);
  // start_ is a document cursor, so edits before it move it, and the wrapped pass stops at its new
  // place. from_ is a plain offset that each action sets again.
  start_.setPosition(editor.textCursor().selectionStart());
  from_ = start_.position();
  // Without a dictionary, Next never runs: the dialog ends at once and shows the problem.
  if (!spelling_.SpellingAvailable()) {
    Finish(QString::fromStdString(spelling_.SpellingProblem()));
    return;
  }
  Next();
}

QPushButton *TSpellDialog::AddButton(const char *name, const QString &caption,
                                     void (TSpellDialog::*act)()) {
  auto *button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  // This stops a focused word button from taking Enter as the default button.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, GuardSlot([this, act] { (this->*act)(); }));
  // Finish disables every button kept here.
  wordButtons_.push_back(button);
  return button;
}

QString TSpellDialog::Word() const {
  return notInDictionary_->text();
}

QString TSpellDialog::Status() const {
  return status_->text();
}

bool TSpellDialog::EditorStillThere() const {
  // The QPointer becomes null when the editor is deleted. A different document means the editor
  // now shows another entry.
  return editor_ && editor_->document() == document_;
}

void TSpellDialog::Next() {
  if (!EditorStillThere()) {
    Finish(QStringLiteral("The entry is no longer shown."));
    return;
  }
  for (;;) {
    // Before wrapping: to the end; after: up to where the check began.
    const int stop = wrapped_ ? start_.position() : document_->characterCount();
    for (QTextBlock block = document_->findBlock(from_); block.isValid(); block = block.next()) {
      if (block.position() >= stop) break;
      const QString text = block.text();
      const std::u16string_view view = Utf16View(text);
      for (const TSpellWord &word : SplitWords(view)) {
        const int at = block.position() + int(word.Start);
        // findBlock starts at the block that holds from_, so earlier words of that block are
        // passed over one by one.
        if (at < from_) continue;
        // In the wrapped pass, the search ends at the first word that starts at or after start_. A
        // word that only runs across start_ is still checked.
        if (at >= stop) break;
        if (spelling_.IsCorrect(view.substr(word.Start, word.Length))) continue;
        QTextCursor found(document_);
        found.setPosition(at);
        found.setPosition(at + int(word.Length), QTextCursor::KeepAnchor);
        Show(found);
        return;
      }
    }
    // The outer loop runs at most twice: from from_ to the end, then from 0 to start_.
    if (wrapped_) break;
    wrapped_ = true;
    from_ = 0;
  }
  Finish(QStringLiteral("The spelling check is complete."));
}

void TSpellDialog::Show(const QTextCursor &word) {
  word_ = word;
  editor_->setTextCursor(word);
  editor_->ensureCursorVisible();
  const QString text = word.selectedText();
  notInDictionary_->setText(text);
  suggestions_->clear();
  for (const std::u16string &s : spelling_.Suggest(Utf16View(text)))
    suggestions_->addItem(ToQString(s));
  // The first suggestion is the change offered; without any, the word itself.
  suggestions_->setEnabled(suggestions_->count() > 0);
  // "Change to" first holds the word itself. setCurrentRow(0) then fires currentTextChanged, and
  // the connected slot replaces it with the first suggestion.
  changeTo_->setText(text);
  if (suggestions_->count() > 0) suggestions_->setCurrentRow(0);
  status_->clear();
}

void TSpellDialog::Finish(const QString &status) {
  complete_ = true;
  // Once complete_ is set, every action except Close returns at once.
  word_ = QTextCursor();
  notInDictionary_->clear();
  changeTo_->clear();
  changeTo_->setEnabled(false);
  suggestions_->clear();
  suggestions_->setEnabled(false);
  for (QPushButton *button : wordButtons_)
    button->setEnabled(false);
  status_->setText(status);
  // Close becomes the default button, so Enter ends the dialog.
  findChild<QPushButton *>(QStringLiteral("Close"))->setDefault(true);
}

void TSpellDialog::Change() {
  if (complete_ || !EditorStillThere()) return;
  ReplaceKeepingFormat(word_, changeTo_->text());
  // from_ is read after the edit, so it is wherever word_ stands once its text has been replaced.
  from_ = word_.position();
  Next();
}

void TSpellDialog::ChangeAll() {
  if (complete_ || !EditorStillThere()) return;
  // The text is taken before the replacement, because it is what ReplaceEverywhere looks for.
  const QString word = word_.selectedText();
  // The rest of the check goes on after this word, wherever it moved.
  QTextCursor after(document_);
  // This cursor is placed before the edit, so the document moves it with the replacements, and its
  // position afterwards is where the check goes on.
  after.setPosition(word_.selectionEnd());
  ReplaceEverywhere(*document_, word, changeTo_->text());
  from_ = after.position();
  Next();
}

void TSpellDialog::Ignore() {
  if (complete_) return;
  from_ = word_.selectionEnd();
  Next();
}

void TSpellDialog::IgnoreAll() {
  if (complete_) return;
  // IgnoreAll changes what IsCorrect returns, so Next passes over later occurrences of the word.
  spelling_.IgnoreAll(Utf16View(word_.selectedText()));
  from_ = word_.selectionEnd();
  Next();
}

void TSpellDialog::Add() {
  if (complete_) return;
  // The check goes on even when the word list cannot be saved; the error
  // shows afterwards.
  std::exception_ptr error;
  try {
    spelling_.AddToDictionary(Utf16View(word_.selectedText()));
  } catch (...) {
    error = std::current_exception();
  }
  from_ = word_.selectionEnd();
  Next();
  // The error is held back until Next has shown the next word or finished, and only then rethrown.
  if (error) std::rethrow_exception(error);
}

TSpellDialog *OpenSpellDialog(TQVRichEditOLE &editor, TSpellService &spelling) {
  // The dialog's parent is the editor's window. open() shows it modal to that window, and
  // WA_DeleteOnClose frees it when it closes.
  auto *dialog = new TSpellDialog(editor, spelling, editor.window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}
