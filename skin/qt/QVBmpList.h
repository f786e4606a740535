// TQVBitmapList: a strip of images side by side in one picture, with their
// widths and heights as number lists, an optional transparent colour and its
// mask; and the owning list of strips.
#pragma once

#include "foundation/QVPersistent.h"
#include "foundation/QVTypes.h"
#include "skin/qt/QVGraphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class TStream;

class TQVBitmapList : public TPersistent {
public:
  TQVBitmap Picture;
  TQVBitmap Mask; // white (1) where Picture has TransparentColor; empty without one

  int Count() const { return count_; }
  const std::string &WidthS() const { return widthS_; }
  const std::string &HeightS() const { return heightS_; }
  TColor TransparentColor() const { return transparent_; }
  void SetTransparentColor(TColor color); // rebuilds the mask

  // 0 outside 0..Count-1. Every size is within 0..kQVMaxPictureSide and the
  // widths add up to at most kQVMaxStripListWidth, so edges computed from them
  // stay far inside int.
  int ImageWidth(int k) const;
  int ImageHeight(int k) const;
  TRect ImageRect(int k) const;

  // Raises EQVStripError (a size outside those bounds included) or
  // EQVDibError; the list is cleared first.
  void LoadFromStream(TStream &stream);
  void LoadFromData(const struct TQVStripData &data);
  // Raise EQVStripError, leaving the list as it was, for a bitmap larger than
  // kQVMaxPictureSide or one that would carry the strip past its width bound.
  void Add(const TQVBitmap &bitmap);
  void Replace(int index, const TQVBitmap &bitmap);
  void Clear();
  void Assign(const TPersistent &source) override;
  const char *ClassName() const override { return "TQVBitmapList"; }

  // The strip's depth and, for a valid index, the image's size and pixels.
  void GetImage(int index, TQVBitmap &bitmap) const;
  void Draw(QPainter &canvas, int x, int y, int index) const;
  void DrawTransparent(QPainter &canvas, int x, int y, int index) const;
  // SourceRect in the image's own coordinates; stretched when sizes differ.
  void DrawPart(QPainter &canvas, const TRect &dest, int index, const TRect &source) const;

private:
  void Recalc();
  void BuildMask();
  int count_ = 0;
  std::string widthS_, heightS_;
  std::vector<int> widths_, heights_; // the first count_ numbers of the lists, read once
  std::int64_t stripWidth_ = 0;       // the sum of widths_
  TColor transparent_ = 0x1FFFFFFF;
  std::vector<int> lefts_; // left edge of each image in the strip
  QImage maskedPicture_;   // Picture with transparent pixels cleared, for DrawTransparent
};

class TQVBitmapObjectList {
public:
  int Count() const { return int(items_.size()); }
  TQVBitmapList *Items(int index) const {
    return index >= 0 && index < Count() ? items_[std::size_t(index)].get() : nullptr;
  }
  TQVBitmapList *Add(std::unique_ptr<TQVBitmapList> list) {
    items_.push_back(std::move(list));
    return items_.back().get();
  }
  void Clear() { items_.clear(); }

private:
  std::vector<std::unique_ptr<TQVBitmapList>> items_;
};
