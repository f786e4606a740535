// The help section.
#include "organizer/ui/sections/HelpSection.h"

#include "notebook/qt/NbModule.h"
#include "organizer/core/Settings.h"
#include "organizer/core/TransData.h"
#include "skin/qt/QVCtrl.h"

#include <QFontMetrics>

// With an empty file name FilePath is empty, so Save returns true without writing and Load watches
// no folder. The topics come from SetDefaultData.
THelpSection::THelpSection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"help", "Help", "", "HelpRichEdit", "HelpListBox", "HelpEdit", "NbHelp",
                        "HelpFind", "t", "HelpAll", nullptr},
                       new TNbModule, parent) {
  module_->setParent(this);
  module_->LoadDefault = true;
  module_->ReadOnly = true;
  module_->SetDefaultData(TransData().HelpLines());
}

// The topics keep their own fonts; the list keeps its own too.
void THelpSection::ApplySettings(const TPwSettings &settings) {
  // Only the list's item height follows the default font: a 16-pixel line gives 18-pixel items.
  const QFont font = ApplyEditorFont(*editor_, settings);
  list_->SetItemHeight(QFontMetrics(font).height() + 2);
}
