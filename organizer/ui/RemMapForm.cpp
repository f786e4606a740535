// The skin reminder's note window.
#include "organizer/ui/RemMapForm.h"

#include "foundation/qt/QVSlotGuard.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinCtrls.h"

#include <QString>

namespace {
// The moving hand shown outside the areas: the note is dragged from there.
constexpr int kMovingHandCursor = 1;
} // namespace

TRemMapForm::TRemMapForm(int regId, std::function<void()> startAssistant, TAppSkin &appSkin)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      startAssistant_(std::move(startAssistant)) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QString name = QStringLiteral("RemMap%1").arg(regId);
  setObjectName(name + QStringLiteral("Form"));
  map_ = new TQVSkinMap(this, &appSkin);
  map_->setObjectName(name);
  map_->move(0, 0);
  map_->Skin()->SetFormName(objectName().toStdString());
  const QSize before = map_->size();
  appSkin.ApplyFormText("ClockForm", objectName().toStdString());
  // A text that names the map gives it areas or a size; without one the map
  // stays as it was made.
  hasSkin_ = map_->Areas()->Count() > 0 || map_->size() != before;
  map_->Skin()->HookMouse(false);
  map_->Skin()->MovedControls.push_back(this);
  map_->SetOutCursor(kMovingHandCursor);
  setFixedSize(map_->size());
  connect(map_, &TQVSkinMap::OnMapClick, this,
          GuardSlot([this](QObject *, const QString &area, int) { MapClick(area); }));
}

TRemMapForm::~TRemMapForm() = default;

void TRemMapForm::MapClick(const QString &area) {
  if (area.compare(QLatin1String("close"), Qt::CaseInsensitive) == 0) {
    close();
  } else if (area.compare(QLatin1String("fetchmate"), Qt::CaseInsensitive) == 0) {
    map_->AllAreasOff();
    if (startAssistant_) startAssistant_();
  }
}
