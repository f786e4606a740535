// The notes section.
#include "organizer/ui/sections/NotesSection.h"

#include "notebook/qt/NbModule.h"

TNotesSection::TNotesSection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"notes", "Notes", "notes.dat", "NotesRichEdit", "NotesListBox", "NotesEdit",
                        "NbNotes", "NotesFind", "t", "NotesAll", "NewNote"},
                       new TNbModule, parent) {
  module_->setParent(this);
  module_->LoadDefault = true;
}
