// The application skin (TAppSkin: skin information, image lists, form texts)
// and the skin data objects through which controls find their looks by name:
// TQVSkinComponentData, TQVSkinControlData (dragging), TQVSkinData (images by
// state).
#pragma once

#include "skin/qt/QVBmpList.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TStream;
class TQVSkinComponentData;

namespace QVSkinEnums {
Q_NAMESPACE
enum class TSkinCtrlState { cstOff, cstOn, cstDisabled };
Q_ENUM_NS(TSkinCtrlState)
enum class TSkinPaintState { cstOff, cstOn, cstDisabled, cstOver, cstClicked };
Q_ENUM_NS(TSkinPaintState)
enum class TSkinPaintType { ptDefault, ptGradientH, ptGradientV, ptImage, ptImageText, ptCustom };
Q_ENUM_NS(TSkinPaintType)
enum class TMapLinkType { mlNone, mlWeb, mlMail, mlExe };
Q_ENUM_NS(TMapLinkType)
} // namespace QVSkinEnums
using QVSkinEnums::TMapLinkType;
using QVSkinEnums::TSkinCtrlState;
using QVSkinEnums::TSkinPaintState;
using QVSkinEnums::TSkinPaintType;

class TAppSkin : public QObject {
  Q_OBJECT
public:
  explicit TAppSkin(QObject *parent = nullptr);
  ~TAppSkin() override;

  std::vector<std::string> SkinInfo;
  TQVBitmapObjectList ImageLists;
  struct TFormText {
    std::string Name;
    std::vector<std::string> Lines;
  };
  std::vector<TFormText> FormTexts; // in stream order; the first also gives the defaults
  std::string ImageSets;            // kept, read by nothing
  const std::vector<TQVSkinComponentData *> &Registered() const { return registered_; }

  // Replaces the whole skin with the stream's and applies it to every
  // registered data object whose form has a text. Raises when the stream is
  // broken; the skin is then empty.
  void LoadFromStream(TStream &stream);
  void ApplyFormText(const std::string &formName, const std::string &targetFormName);
  void InvalidateControls();
  TQVBitmapList *ImageList(int index) const { return ImageLists.Items(index); }
  // The form's text, or nullptr (names compared without regard to case).
  const std::vector<std::string> *FormText(const std::string &formName) const;
  void Clear();

  void Register(TQVSkinComponentData *data);
  void Unregister(TQVSkinComponentData *data);

signals:
  void OnLoadSkin(QObject *sender);

private:
  std::vector<TQVSkinComponentData *> registered_;
};

// The one application skin of the program.
TAppSkin &AppSkin();

class TQVSkinComponentData : public QObject {
  Q_OBJECT
public:
  explicit TQVSkinComponentData(QObject *subject, TAppSkin *appSkin = &AppSkin());
  ~TQVSkinComponentData() override;

  TAppSkin *GetAppSkin() const { return appSkin_; }
  virtual void SetAppSkin(TAppSkin *skin);
  QObject *Subject() const { return subject_; }
  // The owning form's name: set explicitly for windows made at run time,
  // otherwise the name of the window that holds the subject.
  virtual std::string FormName() const;
  void SetFormName(const std::string &name) { formName_ = name; }
  QWidget *OwnerForm() const;
  bool Loading() const { return loading_; }

  virtual void ApplySkin(const std::vector<std::string> &lines);
  virtual void TextApplied(const std::string & /*text*/) {}
  void BeginLoad();
  virtual void EndLoad();
  virtual void BeforeLoad() {}
  virtual void AfterLoad() {}

  std::function<void()> OwnerBeforeLoad, OwnerAfterLoad;
  // Errors of the last ApplySkin, for the curious (skins are forgiven).
  std::vector<std::string> LastErrors;

signals:
  void OnBeforeLoad(QObject *sender);
  void OnAfterLoad(QObject *sender);

protected:
  void ReadBlock(const std::string &block, bool reportApplied);
  virtual bool CallsTextApplied() const { return true; }
  bool loading_ = false;

private:
  QPointer<QObject> subject_;
  TAppSkin *appSkin_ = nullptr;
  std::string formName_;
};

class TQVSkinControlData : public TQVSkinComponentData {
  Q_OBJECT
public:
  explicit TQVSkinControlData(QWidget *control, TAppSkin *appSkin = &AppSkin());
  QWidget *Control() const;
  std::string FormName() const override;
  void SetAppSkin(TAppSkin *skin) override;
  void EndLoad() override;

  std::vector<QPointer<QWidget>> MovedControls;
  bool Dragging = false;
  QPoint DragStart;
  // Whether the control itself acts on a press at this point (a map's area):
  // such a press still starts the drag, but the control also gets the press
  // and its release, so an area can be clicked on a window dragged by its map.
  std::function<bool(QPoint)> ControlTakesPress;

  // Puts the data object's mouse handling in front of the control's own; with
  // addToMoved the control itself follows drags.
  void HookMouse(bool addToMoved);
  // True when the event was taken for dragging.
  virtual bool MouseDown(Qt::MouseButton button, QPoint pos);
  virtual bool MouseMove(QPoint pos);
  virtual bool MouseUp(Qt::MouseButton button, QPoint pos);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  bool CallsTextApplied() const override { return false; }

private:
  void MoveBy(QPoint delta);
  bool hooked_ = false;
  bool pressPassed_ = false; // the drag's press went to the control too
};

class TQVSkinData : public TQVSkinControlData {
  Q_OBJECT
  Q_PROPERTY(int Transparency READ Transparency WRITE SetTransparency)
  Q_PROPERTY(int idxImages READ idxImages WRITE SetidxImages)
  Q_PROPERTY(int idxOff READ idxOff WRITE SetidxOff)
  Q_PROPERTY(int idxOn READ idxOn WRITE SetidxOn)
  Q_PROPERTY(int idxDisabled READ idxDisabled WRITE SetidxDisabled)
  Q_PROPERTY(int idxOver READ idxOver WRITE SetidxOver)
  Q_PROPERTY(int idxClicked READ idxClicked WRITE SetidxClicked)
  Q_PROPERTY(uint colOff READ colOff WRITE SetcolOff)
  Q_PROPERTY(uint colOn READ colOn WRITE SetcolOn)
  Q_PROPERTY(uint colDisabled READ colDisabled WRITE SetcolDisabled)
  Q_PROPERTY(uint colOver READ colOver WRITE SetcolOver)
  Q_PROPERTY(uint colClicked READ colClicked WRITE SetcolClicked)
  Q_PROPERTY(uint colTOff READ colTOff WRITE SetcolTOff)
  Q_PROPERTY(uint colTOn READ colTOn WRITE SetcolTOn)
  Q_PROPERTY(uint colTDisabled READ colTDisabled WRITE SetcolTDisabled)
  Q_PROPERTY(uint colTOver READ colTOver WRITE SetcolTOver)
  Q_PROPERTY(uint colTClicked READ colTClicked WRITE SetcolTClicked)
  Q_PROPERTY(QVSkinEnums::TSkinCtrlState CtrlState READ CtrlState WRITE SetCtrlState)
  Q_PROPERTY(QVSkinEnums::TSkinPaintType PaintType READ PaintType WRITE SetPaintType)
public:
  explicit TQVSkinData(QWidget *map, TAppSkin *appSkin = &AppSkin());

  int Transparency() const { return transparency_; }
  virtual void SetTransparency(int value);
  int idxImages() const { return idx_[0]; }
  int idxOff() const { return idx_[1]; }
  int idxOn() const { return idx_[2]; }
  int idxDisabled() const { return idx_[3]; }
  int idxOver() const { return idx_[4]; }
  int idxClicked() const { return idx_[5]; }
  // index 0 idxImages, 1 idxOff, 2 idxOn, 3 idxDisabled, 4 idxOver, 5 idxClicked
  virtual void SetIdx(int index, int value);
  void SetidxImages(int v) { SetIdx(0, v); }
  void SetidxOff(int v) { SetIdx(1, v); }
  void SetidxOn(int v) { SetIdx(2, v); }
  void SetidxDisabled(int v) { SetIdx(3, v); }
  void SetidxOver(int v) { SetIdx(4, v); }
  void SetidxClicked(int v) { SetIdx(5, v); }

  // The ten colours by index 0..9 (colOff .. colTClicked); above 9: none.
  TColor Color(int index) const;
  void SetColor(int index, TColor value);
  uint colOff() const { return Color(0); }
  uint colOn() const { return Color(1); }
  uint colDisabled() const { return Color(2); }
  uint colOver() const { return Color(3); }
  uint colClicked() const { return Color(4); }
  uint colTOff() const { return Color(5); }
  uint colTOn() const { return Color(6); }
  uint colTDisabled() const { return Color(7); }
  uint colTOver() const { return Color(8); }
  uint colTClicked() const { return Color(9); }
  void SetcolOff(uint v) { SetColor(0, v); }
  void SetcolOn(uint v) { SetColor(1, v); }
  void SetcolDisabled(uint v) { SetColor(2, v); }
  void SetcolOver(uint v) { SetColor(3, v); }
  void SetcolClicked(uint v) { SetColor(4, v); }
  void SetcolTOff(uint v) { SetColor(5, v); }
  void SetcolTOn(uint v) { SetColor(6, v); }
  void SetcolTDisabled(uint v) { SetColor(7, v); }
  void SetcolTOver(uint v) { SetColor(8, v); }
  void SetcolTClicked(uint v) { SetColor(9, v); }

  TSkinCtrlState CtrlState() const { return ctrlState_; }
  void SetCtrlState(TSkinCtrlState state);
  TSkinPaintType PaintType() const { return paintType_; }
  void SetPaintType(TSkinPaintType type);
  TSkinPaintState PaintState() const { return paintState_; }
  void SetPaintState(TSkinPaintState state);

  int StateImage(TSkinPaintState state) const { return stateImage_[std::size_t(state)]; }
  // The image list of idxImages, or nullptr.
  TQVBitmapList *Images() const;

  // Animation hooks: nothing moves in this system.
  virtual void AnimationStart() {}
  virtual void AnimationStep() {}
  virtual void AnimationEnd() {}

private:
  void UpdateStateImages();
  void Repaint();
  int transparency_ = 100;
  std::array<int, 6> idx_{0, -1, -1, -1, -1, -1};
  std::array<TColor, 10> colors_;
  TSkinCtrlState ctrlState_ = TSkinCtrlState::cstOff;
  TSkinPaintType paintType_ = TSkinPaintType::ptDefault;
  TSkinPaintState paintState_ = TSkinPaintState::cstOff;
  std::array<int, 5> stateImage_{-1, -1, -1, -1, -1};
};
