// The edits that spelling and the thesaurus make in an entry, and the words
// they make them on. Each replacement is one undo step (Ctrl+Z takes it back)
// and keeps the character format of the word it replaces: a bold word stays
// bold, a coloured one keeps its colour.
#pragma once

#include <QString>
#include <QTextCursor>

#include <string_view>

class QTextDocument;
class TSpellService;

// The misspelt word (as live spelling finds it) that holds position or ends
// right before it, selected; a null cursor when the word there is spelt
// right or is none that spelling checks.
QTextCursor MisspeltWordAt(QTextDocument &document, int position, TSpellService &spelling);

// The selection of cursor when it has one within a paragraph, else the word
// at its position (letters with inner apostrophes); no selection when there
// is no word there.
QTextCursor WordUnderCursor(const QTextCursor &cursor);

// Replaces the selection of cursor with text in the format of the selection's
// first character, as one undo step; cursor then ends after the new text.
void ReplaceKeepingFormat(QTextCursor &cursor, const QString &text);

// Replaces every occurrence of word that spelling would check (whole words,
// same letters and case) with replacement, each in its own format, as one
// undo step; returns how many.
int ReplaceEverywhere(QTextDocument &document, const QString &word, const QString &replacement);

// Views of a QString as the spelling core's UTF-16 and back.
std::u16string_view Utf16View(const QString &text);
QString ToQString(std::u16string_view text);
