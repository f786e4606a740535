// The address book: one entry a person or company, titled by its first line.
#pragma once

#include "organizer/ui/sections/NotebookSection.h"

class TAddressSection : public TNotebookSection {
  Q_OBJECT
public:
  explicit TAddressSection(const TSectionContext &context, QObject *parent = nullptr);
};
