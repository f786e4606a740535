// The alarm window (TAlarmForm): a ringing reminder's note on the skin's alarm
// picture, its sound played once or in a loop, "close" and "snooze". Several
// can be open at once; each has its own snooze timer. A sound that cannot be
// played (a missing or damaged file, no audio device) never stops the alarm:
// the window shows the audio-off picture and stays silent.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QSoundEffect;
class QTimer;
class TQVImageMap;
class TQVRichEditOLE;

// What the clock window gives every alarm window it opens.
struct TAlarmFormSetup {
  QPixmap AlarmPicture;    // the whole window with its buttons; null: a plain picture is drawn
  QPixmap AudioOffPicture; // shown when the sound cannot play; null: a plain one is drawn
  bool ShowHints = true;
  // Sound files are looked for in the data folder, then in the program folder
  // (where an installation puts "default.wav" and "new.wav").
  std::string DataDir, ProgramDir;
  // Opens a link clicked in the note, as the note holds it ("mailto:..." or
  // an address). Empty: links do nothing.
  std::function<void(const std::string &link)> OpenLink;
};

// The pictures of a window that loaded the clock part of a skin (its hidden
// labels "AlarmImage" and "AudioOffImage").
void TakeAlarmPictures(const QWidget &clockWindow, TAlarmFormSetup &setup);

class TAlarmForm : public QWidget {
  Q_OBJECT
public:
  explicit TAlarmForm(const TAlarmFormSetup &setup, QWidget *parent = nullptr);
  ~TAlarmForm() override;

  TQVImageMap *AlarmMap;
  TQVRichEditOLE *Memo1;
  QLabel *AudioOff;
  QSoundEffect *MediaPlayer;
  QTimer *Timer1; // the snooze timer

  bool LoopSound = false;
  int SnoozeInterval = 300000;

  // ShowAlarm's part: the caption, the note (RTF or plain text), the loop
  // flag, the snooze interval and the sound (a full path; empty or missing:
  // no sound). Then the window rings.
  void Prepare(const std::string &title, const std::string &note, int snoozeInterval,
               bool loopSound, const std::string &soundPath);
  // Ringing starts: restored, the sound started (AudioOff when it cannot).
  void Ring();
  // The "close" and "snooze" areas.
  void CloseAlarm();
  void Snooze();

  // Whether the sound is playing now, and whether it failed.
  bool Sounding() const;
  bool SoundFailed() const { return soundFailed_; }
  std::string SoundPath() const { return soundPath_; }

signals:
  // The window is about to be freed (after "close").
  void Closed(TAlarmForm *form);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void AlarmMapClick(const QString &area);
  void MapMouseDown(Qt::MouseButton button, int x, int y);
  void MapMouseMove(int x, int y);
  void MapMouseUp(Qt::MouseButton button, int x, int y);
  void PlayerStateChanged();
  void PlayerFailed();
  void StopPlayer();
  void NoteLinkClicked(const std::string &url);

  TAlarmFormSetup setup_;
  std::string soundPath_;
  bool soundFailed_ = false;
  bool ringing_ = false; // the sound should be playing
  QTimer *loadWatch_;    // fails a sound that never finishes loading
  bool pressed_ = false;
  QPoint pressPos_;
};

// ShowAlarm of the clock window: a new alarm window, owned by the application
// and freed when it closes, shown centred and ringing. soundFile is relative
// to setup.DataDir.
TAlarmForm *ShowAlarm(const TAlarmFormSetup &setup, const std::string &title,
                      const std::string &note, int snoozeInterval, bool loopSound,
                      const std::string &soundFile);
