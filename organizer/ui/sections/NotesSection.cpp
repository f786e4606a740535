// The notes section.
#include "organizer/ui/sections/NotesSection.h"

#include "notebook/qt/NbModule.h"

TNotesSection::TNotesSection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"notes",
                        "Notes",
                        "notes.dat",
                        "NotesRichEdit",
                        "NotesListBox",
                        "NotesEdit",
                        "NbNotes",
                        "NotesFind",
                        {"NotesAll", "NewNote"}},
                       new TNbModule, parent) {
  module_->setParent(this);
  module_->TitleFormat = "t";
  module_->LoadDefault = true;
}
