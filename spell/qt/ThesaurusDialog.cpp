// The "Thesaurus" dialog.
#include "spell/qt/ThesaurusDialog.h"

#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "spell/SpellService.h"
#include "spell/SpellWords.h"
#include "spell/qt/SpellEditing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// document_ records the editor's document now, so Replace can refuse to edit once the editor shows
// another document.
TThesaurusDialog::TThesaurusDialog(TQVRichEditOLE &editor, TSpellService &spelling, QWidget *parent)
    : QDialog(parent), editor_(&editor), document_(editor.document()), spelling_(spelling) {
  setObjectName(QStringLiteral("ThesaurusDialog"));
  setWindowTitle(QStringLiteral("Thesaurus"));
  lookedUp_ = new QLineEdit(this);
  lookedUp_->setObjectName(QStringLiteral("LookedUp"));
  lookedUp_->setReadOnly(true);
  meaningList_ = new QListWidget(this);
  meaningList_->setObjectName(QStringLiteral("Meanings"));
  synonymList_ = new QListWidget(this);
  synonymList_->setObjectName(QStringLiteral("Synonyms"));
  replaceWith_ = new QLineEdit(this);
  replaceWith_->setObjectName(QStringLiteral("ReplaceWith"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);

  const auto button = [this](const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a focused button does not capture Enter; Enter goes to Replace, which
    // is made the default just below.
    b->setAutoDefault(false);
    return b;
  };
  replace_ = button("Replace", QStringLiteral("&Replace"));
  lookUp_ = button("LookUp", QStringLiteral("&Look Up"));
  QPushButton *cancel = button("Cancel", QStringLiteral("Cancel"));
  replace_->setDefault(true);

  auto *grid = new QGridLayout(this);
  // The buddy makes each label's & mnemonic move focus to its field.
  const auto label = [this](const QString &caption, QWidget *buddy) {
    auto *l = new QLabel(caption, this);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label(QStringLiteral("Looked &up:"), lookedUp_), 0, 0);
  grid->addWidget(label(QStringLiteral("Replace &with:"), replaceWith_), 0, 1);
  grid->addWidget(lookedUp_, 1, 0);
  grid->addWidget(replaceWith_, 1, 1);
  grid->addWidget(label(QStringLiteral("&Meanings:"), meaningList_), 2, 0);
  grid->addWidget(label(QStringLiteral("&Synonyms:"), synonymList_), 2, 1);
  grid->addWidget(meaningList_, 3, 0);
  grid->addWidget(synonymList_, 3, 1);
  grid->addWidget(status_, 4, 0, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {replace_, lookUp_, cancel})
    buttons->addWidget(b);
  grid->addLayout(buttons, 5, 0, 1, 2);
  resize(480, 300);

  // Choosing a meaning refills the synonym list, and ShowSynonyms selects row 0. That in turn
  // fires the synonym handler, so "Replace with" follows the first synonym of the chosen meaning.
  connect(meaningList_, &QListWidget::currentRowChanged, this,
          GuardSlot([this](int row) { ShowSynonyms(row); }));
  connect(synonymList_, &QListWidget::currentRowChanged, this, GuardSlot([this](int row) {
            const int meaning = meaningList_->currentRow();
            // clear() reports row -1, and a meaning row can be stale, so both indexes are checked
            // before meanings_ is indexed.
            if (meaning < 0 || row < 0 || std::size_t(meaning) >= meanings_.size()) return;
            const auto &synonyms = meanings_[std::size_t(meaning)].Synonyms;
            if (std::size_t(row) < synonyms.size())
              replaceWith_->setText(ToQString(synonyms[std::size_t(row)].Word));
          }));
  connect(synonymList_, &QListWidget::itemDoubleClicked, this, GuardSlot([this] { Replace(); }));
  connect(replace_, &QPushButton::clicked, this, GuardSlot([this] { Replace(); }));
  // Look Up changes only what is listed; word_ is left alone, so Replace still targets the entry's
  // word.
  connect(lookUp_, &QPushButton::clicked, this,
          GuardSlot([this] { LookUp(replaceWith_->text().trimmed()); }));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The entry word is fixed once, at construction, from the editor's cursor at that moment.
  word_ = WordUnderCursor(editor.textCursor());
  LookUp(word_.selectedText());
}

QString TThesaurusDialog::Word() const {
  return word_.selectedText();
}

QString TThesaurusDialog::Status() const {
  return status_->text();
}

void TThesaurusDialog::LookUp(const QString &word) {
  lookedUp_->setText(word);
  meanings_.clear();
  meaningList_->clear();
  synonymList_->clear();
  status_->clear();
  // The status has a fixed priority: a missing thesaurus first, then an empty word, then no
  // meanings. With no thesaurus, meanings_ stays empty and the lists stay empty.
  if (!spelling_.ThesaurusAvailable()) {
    status_->setText(QString::fromStdString(spelling_.ThesaurusProblem()));
  } else if (word.isEmpty()) {
    status_->setText(QStringLiteral("Select a word to look up."));
  } else {
    meanings_ = spelling_.LookUp(Utf16View(word));
    if (meanings_.empty())
      status_->setText(QStringLiteral("No synonyms found for \"%1\".").arg(word));
  }
  for (const TThesaurusMeaning &meaning : meanings_)
    meaningList_->addItem(ToQString(meaning.Text));
  if (!meanings_.empty()) meaningList_->setCurrentRow(0);
  // Replace depends on the entry word and the editor, not on whether the looked-up word has
  // meanings.
  replace_->setEnabled(!word_.selectedText().isEmpty() && editor_ && !editor_->isReadOnly());
  // With no meanings, nothing fills "Replace with" through the lists, so it falls back to the
  // entry's word; otherwise the synonym chain has already set it.
  if (meanings_.empty()) replaceWith_->setText(word_.selectedText());
}

// Any stale or negative index just leaves the synonym list empty.
void TThesaurusDialog::ShowSynonyms(int meaning) {
  synonymList_->clear();
  if (meaning < 0 || std::size_t(meaning) >= meanings_.size()) return;
  for (const TThesaurusSynonym &s : meanings_[std::size_t(meaning)].Synonyms)
    synonymList_->addItem(
        s.Note.empty() ? ToQString(s.Word)
                       : QStringLiteral("%1 (%2)").arg(ToQString(s.Word), ToQString(s.Note)));
  if (synonymList_->count() > 0) synonymList_->setCurrentRow(0);
}

void TThesaurusDialog::Replace() {
  const QString with = replaceWith_->text().trimmed();
  // Nothing is done when the editor is gone, shows another document, is read-only, when the word
  // has no selection, or when the trimmed replacement is empty.
  if (!editor_ || editor_->document() != document_ || editor_->isReadOnly() ||
      !word_.hasSelection() || with.isEmpty())
    return;
  const QString original = word_.selectedText();
  // MatchCase against the original is what carries the entry word's letter case over to the
  // replacement.
  ReplaceKeepingFormat(word_, ToQString(MatchCase(Utf16View(original), Utf16View(with))));
  editor_->setTextCursor(word_);
  // accept() closes the dialog; when it was opened through OpenThesaurusDialog, WA_DeleteOnClose
  // then deletes it.
  accept();
}

TThesaurusDialog *OpenThesaurusDialog(TQVRichEditOLE &editor, TSpellService &spelling) {
  auto *dialog = new TThesaurusDialog(editor, spelling, editor.window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() shows the dialog window-modal and returns at once, unlike exec(), so the caller gets
  // the pointer while the dialog is still open.
  dialog->open();
  return dialog;
}
