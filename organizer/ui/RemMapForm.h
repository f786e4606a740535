// TRemMapForm: the note a skin reminder of type remMap opens. A borderless,
// always-on-top window holding one skinned map, "RemMap" followed by the
// reminder's RegID, whose pictures and areas come from the skin's
// "ClockForm" text; the window takes the map's size and is dragged by it. The
// map's "close" area closes the note, its "fetchmate" area starts the
// Download Assistant. The window frees itself when closed.
#pragma once

#include <QWidget>
#include <functional>

class TAppSkin;
class TQVSkinMap;

class TRemMapForm : public QWidget {
  Q_OBJECT
public:
  // startAssistant: what "fetchmate" does (empty: nothing).
  TRemMapForm(int regId, std::function<void()> startAssistant, TAppSkin &appSkin);
  ~TRemMapForm() override;

  TQVSkinMap *Map() const { return map_; }
  // False when the skin's text has no map of this name: the note then has
  // nothing to show and should not be shown.
  bool HasSkin() const { return hasSkin_; }

private:
  void MapClick(const QString &area);

  TQVSkinMap *map_ = nullptr;
  std::function<void()> startAssistant_;
  bool hasSkin_ = false;
};
