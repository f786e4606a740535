// TQVCustomImageList: a control that holds a strip of images and draws them;
// the base of the image maps, bevel, banner and clock.
#pragma once

#include "skin/qt/QVBmpList.h"

#include <QWidget>
#include <string>
#include <vector>

class TQVResReader;

class TQVCustomImageList : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Count READ Count)
  Q_PROPERTY(int ImgWidth READ ImgWidth WRITE SetImgWidth)
  Q_PROPERTY(int ImgHeight READ ImgHeight WRITE SetImgHeight)
  Q_PROPERTY(bool IgnorePalette MEMBER IgnorePalette)
  Q_PROPERTY(bool ShowHint MEMBER ShowHint)
  Q_PROPERTY(int Cursor READ CursorNumber WRITE SetCursorNumber)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
public:
  explicit TQVCustomImageList(QWidget *parent = nullptr);

  TQVBitmapList Strip; // Picture, widths and heights
  const TQVBitmap &Picture() const { return Strip.Picture; }
  int Count() const { return Strip.Count(); }
  const std::string &VarWidthS() const { return Strip.WidthS(); }
  const std::string &VarHeightS() const { return Strip.HeightS(); }
  // Without variable sizes these had a meaning; in this system they have none.
  int ImgWidth() const { return 100; }
  int ImgHeight() const { return 100; }
  void SetImgWidth(int) {}
  void SetImgHeight(int) {}
  bool IgnorePalette = false;
  bool VariableSize = true;
  bool AutoSize = true;
  bool ShowHint = true;

  int CursorNumber() const { return cursor_; }
  void SetCursorNumber(int number);
  QString Hint() const { return toolTip(); }
  void SetHint(const QString &hint) { setToolTip(hint); }

  // One image per element, in order; an element below 0 adds an empty image;
  // an element that cannot be read is left out.
  virtual void LoadFromContainer(TQVResReader &reader, const std::vector<int> &indexes);
  // Bitmap files in the folder instance: prefix + first ... prefix + last
  // (".bmp" added); a file that cannot be loaded is skipped.
  virtual void LoadFromResourceRange(const std::string &instance, const std::string &prefix,
                                     int first, int last);
  // Clears, then one image per comma-separated name (own name in front with
  // namePrefixed); an empty name or a file that cannot be loaded adds an empty image.
  virtual void LoadFromResourceList(const std::string &instance, const std::string &names,
                                    bool namePrefixed);

  void Add(const TQVBitmap &bitmap);
  void Clear();
  int ImageWidth(int k) const { return k >= 0 && k < Count() ? Strip.ImageWidth(k) : 0; }
  int ImageHeight(int k) const { return k >= 0 && k < Count() ? Strip.ImageHeight(k) : 0; }
  TRect ImageRect(int k) const { return Strip.ImageRect(k); }
  void GetImage(int k, TQVBitmap &bitmap) const { Strip.GetImage(k, bitmap); }
  // k outside 0..Count-1 draws nothing.
  void Draw(QPainter &canvas, int x, int y, int k) const { Strip.Draw(canvas, x, y, k); }
  void DrawStretched(QPainter &canvas, const TRect &rect, int k) const;
  void DrawPart(QPainter &canvas, const TRect &dest, int k, const TRect &source) const {
    Strip.DrawPart(canvas, dest, k, source);
  }

protected:
  // After the strip was rebuilt by one of the loads.
  virtual void StripLoaded() {}
  void paintEvent(QPaintEvent *event) override;

private:
  int cursor_ = 0;
};
