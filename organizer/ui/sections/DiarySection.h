// The diary: one entry a day, keyed "yyyy/mm/dd", listed by date in the order
// of the settings. A new entry is the day shown (today until a day is chosen).
#pragma once

#include "organizer/ui/sections/NotebookSection.h"

class TDiarySection : public TNotebookSection {
  Q_OBJECT
public:
  explicit TDiarySection(const TSectionContext &context, QObject *parent = nullptr);

  // Reads "diary.dat", then shows today's entry.
  void Load() override;
  void ApplySettings(const TPwSettings &settings) override;

protected:
  void PlaceControls(int width, int height) override;
};

// Today as the diary's ids have it: yyyy/mm/dd.
std::string TodayDiaryId();
