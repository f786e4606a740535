// The notes: entries numbered as they are made, titled by their first line.
#pragma once

#include "organizer/ui/sections/NotebookSection.h"

class TNotesSection : public TNotebookSection {
  Q_OBJECT
public:
  explicit TNotesSection(const TSectionContext &context, QObject *parent = nullptr);
};
