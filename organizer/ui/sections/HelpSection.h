// The help: the program's own topics, read-only, never saved. While it shows,
// the font bar's text areas are disabled.
#pragma once

#include "organizer/ui/sections/NotebookSection.h"

class THelpSection : public TNotebookSection {
  Q_OBJECT
public:
  explicit THelpSection(const TSectionContext &context, QObject *parent = nullptr);

  void ApplySettings(const TPwSettings &settings) override;
  bool Formats() const override { return false; }
  // The topics always wrap.
  void SetWordWrap(bool /*on*/) override {}
};
