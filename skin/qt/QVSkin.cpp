// The application skin and the skin data objects.
#include "skin/qt/QVSkin.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVStrings.h"
#include "foundation/qt/QVSlotGuard.h"
#include "skin/QVCompText.h"
#include "skin/QVSkinFile.h"
#include "skin/qt/QVSkinReader.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <ctime>

// ---------------------------------------------------------------- TAppSkin

TAppSkin::TAppSkin(QObject *parent) : QObject(parent) {}

TAppSkin::~TAppSkin() {
  // Data objects outliving the skin must not reach back into it.
  for (TQVSkinComponentData *d : registered_)
    d->SetAppSkin(nullptr);
}

// The first call seeds std::rand from the clock and creates the skin; a function-local static is
// initialised only once, so every later call returns that same object and the seeding is never
// repeated.
TAppSkin &AppSkin() {
  static TAppSkin *skin = [] {
    std::srand(unsigned(std::time(nullptr)));
    return new TAppSkin; // lives to the end of the program
  }();
  return *skin;
}

// Only the skin's data is emptied; registered_ is kept, so data objects stay registered across
// reloads and receive the next skin's texts.
void TAppSkin::Clear() {
  FormTexts.clear();
  ImageLists.Clear();
  SkinInfo.clear();
  ImageSets.clear();
}

// Linear search that returns the first match, so a later form text with the same name (in any
// case) is never found. The pointer points into FormTexts and is invalid after Clear or after
// FormTexts grows.
const std::vector<std::string> *TAppSkin::FormText(const std::string &formName) const {
  for (const TFormText &f : FormTexts)
    if (AnsiSameText(f.Name, formName)) return &f.Lines;
  return nullptr;
}

void TAppSkin::LoadFromStream(TStream &stream) {
  // Clearing first means that if ReadAppSkinStream throws, the skin is left empty rather than
  // holding a mix of old and new data.
  Clear();
  TAppSkinStreamData data = ReadAppSkinStream(stream);
  // The bitmap lists are built locally before anything is installed, so a LoadFromData failure
  // also leaves the skin empty and not half filled.
  std::vector<std::unique_ptr<TQVBitmapList>> lists;
  for (const TQVStripData &strip : data.ImageLists) {
    auto list = std::make_unique<TQVBitmapList>();
    list->LoadFromData(strip);
    lists.push_back(std::move(list));
  }
  SkinInfo = std::move(data.SkinInfo);
  ImageSets = std::move(data.ImageSets);
  for (auto &list : lists)
    ImageLists.Add(std::move(list));
  for (auto &form : data.Forms)
    FormTexts.push_back({std::move(form.Name), std::move(form.Lines)});
  // The signal fires after the new data is in place but before any data object has been given its
  // text.
  emit OnLoadSkin(this);
  // A data object may unregister while its text is applied; walk a copy.
  const std::vector<TQVSkinComponentData *> targets = registered_;
  for (TQVSkinComponentData *d : targets) {
    // The copy can hold objects that an earlier ApplySkin in this loop unregistered; this check
    // skips them instead of touching a removed object.
    if (std::find(registered_.begin(), registered_.end(), d) == registered_.end()) continue;
    // Objects whose form has no text are skipped and keep their current look.
    if (const auto *lines = FormText(d->FormName())) d->ApplySkin(*lines);
  }
  // Only TQVSkinData controls are repainted here; plain control data already repaint in their own
  // EndLoad.
  InvalidateControls();
}

// Applies one form's text to the data objects of another form, for example the text of "Main" to a
// window made at run time whose FormName is "Main2".
void TAppSkin::ApplyFormText(const std::string &formName, const std::string &targetFormName) {
  const auto *lines = FormText(formName);
  if (!lines) return;
  // Lines and targets are copied, so ApplySkin can change FormTexts or registered_ without
  // disturbing this loop.
  const std::vector<std::string> copy = *lines;
  const std::vector<TQVSkinComponentData *> targets = registered_;
  for (TQVSkinComponentData *d : targets) {
    if (!AnsiSameText(d->FormName(), targetFormName)) continue;
    d->ApplySkin(copy);
    if (auto *c = dynamic_cast<TQVSkinControlData *>(d); c && c->Control()) c->Control()->update();
  }
}

void TAppSkin::InvalidateControls() {
  for (TQVSkinComponentData *d : registered_)
    if (auto *s = dynamic_cast<TQVSkinData *>(d); s && s->Control()) s->Control()->update();
}

// Duplicates are ignored, so each pointer appears at most once and Unregister removes it fully.
void TAppSkin::Register(TQVSkinComponentData *data) {
  if (std::find(registered_.begin(), registered_.end(), data) == registered_.end())
    registered_.push_back(data);
}

void TAppSkin::Unregister(TQVSkinComponentData *data) {
  // Erase-remove; removing a pointer that is not registered does nothing.
  registered_.erase(std::remove(registered_.begin(), registered_.end(), data), registered_.end());
}

// ---------------------------------------------------- TQVSkinComponentData

TQVSkinComponentData::TQVSkinComponentData(QObject *subject, TAppSkin *appSkin)
    : subject_(subject) {
  // The SetAppSkin call below runs inside the base constructor, so it dispatches to this class's
  // version, never to an override.
  loading_ = true;
  if (subject) {
    const QMetaObject *meta = subject->metaObject();
    // indexOfMethod needs the normalised signature with parentheses; the hooks are bound only when
    // the subject declares these methods as invokable.
    if (meta->indexOfMethod("CompBeforeLoad()") >= 0)
      OwnerBeforeLoad = [this] {
        // subject_ is a QPointer and is checked on every call, because the subject may be
        // destroyed before this data object; DirectConnection runs the method synchronously inside
        // BeginLoad.
        if (subject_) QMetaObject::invokeMethod(subject_, "CompBeforeLoad", Qt::DirectConnection);
      };
    if (meta->indexOfMethod("CompAfterLoad()") >= 0)
      OwnerAfterLoad = [this] {
        if (subject_) QMetaObject::invokeMethod(subject_, "CompAfterLoad", Qt::DirectConnection);
      };
  }
  SetAppSkin(appSkin);
  loading_ = false;
}

TQVSkinComponentData::~TQVSkinComponentData() {
  // Unregistering keeps the skin from holding a pointer to a destroyed object.
  if (appSkin_) appSkin_->Unregister(this);
}

void TQVSkinComponentData::SetAppSkin(TAppSkin *skin) {
  // Moving to another skin unregisters from the old one first, so an object is registered with at
  // most one skin.
  if (appSkin_ == skin) return;
  if (appSkin_) appSkin_->Unregister(this);
  appSkin_ = skin;
  if (appSkin_) appSkin_->Register(this);
}

QWidget *TQVSkinComponentData::OwnerForm() const {
  // The search starts at the subject's parent, not at the subject; the first widget ancestor's
  // top-level window is returned. It returns nullptr with no subject or no widget ancestor.
  for (QObject *o = subject_ ? subject_->parent() : nullptr; o; o = o->parent())
    if (auto *w = qobject_cast<QWidget *>(o)) return w->window();
  return nullptr;
}

std::string TQVSkinComponentData::FormName() const {
  // An explicit name always wins over the owner window's objectName.
  if (!formName_.empty()) return formName_;
  const QWidget *form = OwnerForm();
  return form ? form->objectName().toStdString() : std::string();
}

void TQVSkinComponentData::BeginLoad() {
  // loading_ is set before any hook runs and cleared only at the end of EndLoad, so handlers and
  // Repaint calls in between see Loading() as true.
  loading_ = true;
  BeforeLoad();
  if (OwnerBeforeLoad) OwnerBeforeLoad();
  emit OnBeforeLoad(this);
}

void TQVSkinComponentData::EndLoad() {
  AfterLoad();
  if (OwnerAfterLoad) OwnerAfterLoad();
  emit OnAfterLoad(this);
  loading_ = false;
}

void TQVSkinComponentData::ReadBlock(const std::string &block, bool reportApplied) {
  // An empty block or a destroyed subject returns before anything is read, so TextApplied is not
  // called either.
  if (block.empty() || !subject_) return;
  try {
    const TCompObject tree = ParseComponentText(block, &LastErrors);
    ReadComponentInto(subject_, tree, OwnerForm(), &LastErrors);
  } catch (const std::exception &e) {
    LastErrors.push_back(e.what());
  }
  if (reportApplied) TextApplied(block);
}

void TQVSkinComponentData::ApplySkin(const std::vector<std::string> &lines) {
  if (!subject_) return;
  // Clearing here makes LastErrors hold only this call's errors.
  LastErrors.clear();
  BeginLoad();
  const std::string name = subject_->objectName().toStdString();
  const std::string className = subject_->metaObject()->className();
  // The first form text supplies defaults, and they are read before the form's own block, so the
  // object's own values override them. This pass needs an attached skin with at least one form
  // text.
  if (appSkin_ && !appSkin_->FormTexts.empty()) {
    const auto defaults = ReplaceDefaultBlocks(appSkin_->FormTexts.front().Lines, name, className);
    ReadBlock(FindComponentBlock(defaults, name, className), CallsTextApplied());
  }
  ReadBlock(FindComponentBlock(lines, name, className), CallsTextApplied());
  EndLoad();
}

// ------------------------------------------------------ TQVSkinControlData

TQVSkinControlData::TQVSkinControlData(QWidget *control, TAppSkin *appSkin)
    : TQVSkinComponentData(control, appSkin) {}

QWidget *TQVSkinControlData::Control() const {
  // The result is nullptr when the subject is gone or is not a widget.
  return qobject_cast<QWidget *>(Subject());
}

std::string TQVSkinControlData::FormName() const {
  QWidget *c = Control();
  // A top-level window usually has no widget ancestor, so the base name is empty and the window's
  // own objectName is used; a window named "Options" with no set name gives "Options".
  if (c && c->isWindow()) {
    // A window made at run time may be registered under another name.
    const std::string own = TQVSkinComponentData::FormName();
    return own.empty() ? c->objectName().toStdString() : own;
  }
  return TQVSkinComponentData::FormName();
}

void TQVSkinControlData::SetAppSkin(TAppSkin *skin) {
  TQVSkinComponentData::SetAppSkin(skin);
  // This update is not done for the call in the base constructor, which uses the base SetAppSkin.
  if (QWidget *c = Control()) c->update();
}

void TQVSkinControlData::EndLoad() {
  TQVSkinComponentData::EndLoad();
  if (QWidget *c = Control()) c->update();
}

void TQVSkinControlData::HookMouse(bool addToMoved) {
  QWidget *c = Control();
  if (!c) return;
  // hooked_ keeps the filter from being installed twice, but addToMoved appends on every call.
  if (!hooked_) c->installEventFilter(this);
  hooked_ = true;
  if (addToMoved) MovedControls.push_back(c);
}

bool TQVSkinControlData::eventFilter(QObject *watched, QEvent *event) {
  // Returning true swallows the event, so the control never sees a press, move or release that was
  // taken for dragging.
  if (watched != Subject()) return false;
  bool handled = false;
  Guarded([&] {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto *e = static_cast<QMouseEvent *>(event);
      handled = MouseDown(e->button(), e->position().toPoint());
      // A press that starts a drag on a point the control claims, such as a map area, is also
      // passed on; pressPassed_ remembers this so the matching release is passed on too.
      pressPassed_ = handled && ControlTakesPress && ControlTakesPress(e->position().toPoint());
      if (pressPassed_) handled = false;
      break;
    }
    case QEvent::MouseMove:
      handled = MouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
      break;
    case QEvent::MouseButtonRelease: {
      auto *e = static_cast<QMouseEvent *>(event);
      handled = MouseUp(e->button(), e->position().toPoint());
      if (handled && pressPassed_) handled = false;
      pressPassed_ = false;
      break;
    }
    default:
      break;
    }
  });
  return handled;
}

void TQVSkinControlData::MoveBy(QPoint delta) {
  // Entries whose widget has been destroyed hold null and are skipped.
  for (const auto &w : MovedControls)
    if (w) w->move(w->pos() + delta);
}

bool TQVSkinControlData::MouseDown(Qt::MouseButton button, QPoint pos) {
  // Destroyed widgets are pruned first, so an empty list means no drag, and the press goes to the
  // control.
  MovedControls.erase(std::remove(MovedControls.begin(), MovedControls.end(), nullptr),
                      MovedControls.end());
  if (button != Qt::LeftButton || MovedControls.empty()) return false;
  // The platform keeps the mouse on the pressed widget until release.
  Dragging = true;
  // With the control itself among MovedControls, each move restores the cursor to DragStart in the
  // control's coordinates. A press at (10,10) and a move to (15,12) shift by (5,2), and the point
  // is again (10,10).
  DragStart = pos;
  return true;
}

bool TQVSkinControlData::MouseMove(QPoint pos) {
  if (!Dragging) return false;
  MoveBy(pos - DragStart);
  return true;
}

bool TQVSkinControlData::MouseUp(Qt::MouseButton /*button*/, QPoint pos) {
  // Any release ends the drag: the press that started it had the mouse captured.
  if (!Dragging) return false;
  Dragging = false;
  // The release position adds a last step, so the drop point matches the cursor.
  MoveBy(pos - DragStart);
  return true;
}

// ------------------------------------------------------------- TQVSkinData

TQVSkinData::TQVSkinData(QWidget *map, TAppSkin *appSkin) : TQVSkinControlData(map, appSkin) {
  // All ten colours start as clBtnFace. Only idxImages starts at 0, so every state image starts at
  // -1.
  colors_.fill(clBtnFace);
  UpdateStateImages();
}

void TQVSkinData::Repaint() {
  // Repaints are suppressed while loading; TQVSkinControlData::EndLoad makes one update at the
  // end.
  if (!Loading())
    if (QWidget *c = Control()) c->update();
}

void TQVSkinData::SetTransparency(int value) {
  // Values are clamped, so 150 stores 100. Only at 100 does Qt skip erasing the background before
  // painting.
  value = std::clamp(value, 0, 100);
  if (value == transparency_) return;
  transparency_ = value;
  if (QWidget *c = Control()) c->setAttribute(Qt::WA_OpaquePaintEvent, value == 100);
  Repaint();
}

void TQVSkinData::SetIdx(int index, int value) {
  // Indexes outside 0..5 and unchanged values are ignored. Any change recomputes the state images,
  // even a change to idxImages.
  if (index < 0 || index > 5 || idx_[std::size_t(index)] == value) return;
  idx_[std::size_t(index)] = value;
  UpdateStateImages();
  Repaint();
}

void TQVSkinData::UpdateStateImages() {
  // Returns the first choice that is not -1; when all of them are -1, it returns -1.
  auto pick = [](std::initializer_list<int> choices) {
    for (int c : choices)
      if (c != -1) return c;
    return -1;
  };
  const int off = idxOff(), on = idxOn(), dis = idxDisabled(), over = idxOver(), clk = idxClicked();
  stateImage_[0] = off;
  // For example, off=0, on=-1, clicked=3, disabled=-1 and over=-1 give the images on 3, disabled
  // 0, over 0 and clicked 3.
  stateImage_[1] = pick({on, clk, off});
  stateImage_[2] = pick({dis, off});
  stateImage_[3] = pick({over, off});
  // Clicked falls back to over, then to the image already chosen for the on state.
  stateImage_[4] = pick({clk, over, stateImage_[1]});
}

TColor TQVSkinData::Color(int index) const {
  // Indexes outside 0..9 read as clNone.
  return index >= 0 && index <= 9 ? colors_[std::size_t(index)] : clNone;
}

void TQVSkinData::SetColor(int index, TColor value) {
  if (index < 0 || index > 9 || colors_[std::size_t(index)] == value) return;
  colors_[std::size_t(index)] = value;
  Repaint();
}

void TQVSkinData::SetCtrlState(TSkinCtrlState state) {
  if (state == ctrlState_) return;
  ctrlState_ = state;
  // The three control states share their order with the first three paint states, so the cast maps
  // each control state onto the paint state of the same name.
  SetPaintState(TSkinPaintState(int(state)));
  Repaint();
}

void TQVSkinData::SetPaintType(TSkinPaintType type) {
  if (type == paintType_) return;
  paintType_ = type;
  Repaint();
}

void TQVSkinData::SetPaintState(TSkinPaintState state) {
  if (state == paintState_) return;
  // The images are compared before the state is stored. Moving between off and an over state that
  // falls back to the off image repaints nothing.
  const bool differs = StateImage(state) != StateImage(paintState_);
  paintState_ = state;
  if (differs) Repaint();
}

TQVBitmapList *TQVSkinData::Images() const {
  // Without a skin the result is nullptr; otherwise it is whatever ImageLists gives for idxImages.
  return GetAppSkin() ? GetAppSkin()->ImageList(idxImages()) : nullptr;
}
