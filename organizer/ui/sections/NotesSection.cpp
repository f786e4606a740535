// The notes section.
#include "organizer/ui/sections/NotesSection.h"

#include "notebook/qt/NbModule.h"
#include "organizer/core/DataFolder.h"

// The base class receives a module with no Qt parent, so the body below makes this section its
// parent, and the module is destroyed with the section.
TNotesSection::TNotesSection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"notes", "Notes", kNotesFile, "NotesRichEdit", "NotesListBox", "NotesEdit",
                        "NbNotes", "NotesFind", "t", "NotesAll", "NewNote"},
                       new TNbModule, parent) {
  module_->setParent(this);
  module_->LoadDefault = true;
}
