// The diary section.
#include "organizer/ui/sections/DiarySection.h"

#include "notebook/qt/NbModule.h"
#include "organizer/core/Settings.h"
#include "skin/qt/QVCtrl.h"

#include <QDate>
#include <QLineEdit>

std::string TodayDiaryId() {
  return QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString();
}

TDiarySection::TDiarySection(const TSectionContext &context, QObject *parent)
    : TNotebookSection(context,
                       {"diary",
                        "Diary",
                        "diary.dat",
                        "DiaryRichEdit",
                        "DiaryListBox",
                        "DiaryEdit",
                        "NBDiary",
                        "DiaryFind",
                        "it",
                        {"DiaryAll"}},
                       new TNbModule, parent) {
  module_->setParent(this);
  module_->DataList().IdGenerator = TodayDiaryId;
}

void TDiarySection::Load() {
  TNotebookSection::Load();
  if (module_->Loaded()) module_->ShowId(TodayDiaryId());
}

void TDiarySection::ApplySettings(const TPwSettings &settings) {
  TNotebookSection::ApplySettings(settings);
  list_->SetSortStyle(settings.DiarySortAsc ? TQVSortStyle::soDiaryAscending
                                            : TQVSortStyle::soDiaryDescending);
}

// The calendar takes the page under a shorter list; the buttons sit between.
void TDiarySection::PlaceControls(int width, int height) {
  list_->setGeometry(5, 5, width - 11, height - 212);
  search_->setGeometry(5, height - 205, width - 11, 22);
  int x = 5;
  for (QWidget *button : {buttons_.front(), find_}) {
    button->move(x, height - 180);
    x += button->width() + 4;
  }
}
