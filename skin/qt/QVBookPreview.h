// A stand-in of the organizer's two skinned windows: every control the skin
// loads, named and laid out as the real windows have them (closed book 320 x
// 480, open book 640 x 480, clock-only window 268 x 66). Used to preview skins,
// for screenshots, and by the tests and benchmarks of the skin loads. The hot
// areas are the organizer windows' own table, handed in.
#pragma once

#include <QWidget>
#include <span>

struct TQVHotArea;

class TClock;
class TQVImageMap;
class TQVVarImageMap;

// A new control of type T on parent with its object name, and the child of
// that name and type (nullptr when there is none).
template <class T> T *MakeNamed(QWidget *parent, const char *name) {
  auto *w = new T(parent);
  w->setObjectName(name);
  return w;
}
template <class T> T *FindNamed(const QWidget *w, const char *name) {
  return w->findChild<T *>(name);
}

// Creates every skinned control of the book on window, named as the skin load
// finds them (the organizer window builds on the same set).
void MakeBookControls(QWidget &window);
// Lays those controls out for the window's size: the cover, or the open book
// (the pages, the font, save and exit bars, the inside clock).
void ArrangeBook(QWidget &window, bool open);

class TQVBookPreview : public QWidget {
  Q_OBJECT
public:
  explicit TQVBookPreview(QWidget *parent = nullptr);
  // Adds the hot areas of a table (the organizer window's), with their hints.
  void AddAreas(std::span<const TQVHotArea> areas);
  // Lays out the cover (320 x 480) or the open book (640 x 480).
  void SetOpen(bool open);
  bool IsOpen() const { return open_; }

private:
  bool open_ = false;
};

class TQVClockPreview : public QWidget {
  Q_OBJECT
public:
  explicit TQVClockPreview(QWidget *parent = nullptr);
  void AddAreas(std::span<const TQVHotArea> areas);
  void Arrange(); // window size from the clock-only map
};
