// The alarm window: the note, the sound through Qt Multimedia, close, snooze
// and dragging.
#include "organizer/ui/AlarmForm.h"

#include "organizer/core/DataFolder.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVShell.h"
#include "foundation/QVStrings.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/ui/MainFormAreas.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVGraphics.h"
#include "skin/qt/QVImageMap.h"

#include <QAudioDevice>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QScreen>
#include <QSoundEffect>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kWidth = 265, kHeight = 200;
constexpr QRect kMemoRect(28, 26, 211, 92);
// A looping sound that stopped is started again after this pause, so that an
// output that keeps failing costs no more than a few calls a second.
constexpr int kLoopRestartDelayMs = 50;
// A sound still not read after this long cannot be read (a wave file cut
// short in its header leaves the reader waiting for the rest).
constexpr int kLoadTimeoutMs = 3000;

// The window as it looks without a skin: a plain panel with the two buttons
// where the hot areas are.
QImage PlainAlarmPicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(0xe8, 0xe4, 0xd8));
  QPainter p(&image);
  p.setPen(QColor(0x80, 0x78, 0x68));
  p.drawRect(0, 0, kWidth - 1, kHeight - 1);
  p.fillRect(kMemoRect.adjusted(-2, -2, 2, 2), QColor(0xa0, 0x98, 0x88));
  const struct {
    QRect Rect;
    QString Text;
  } buttons[] = {{QRect(9, 164, 75, 29), AnsiToQString(RS(RSClose))},
                 {QRect(99, 164, 75, 29), QStringLiteral("Snooze")}};
  for (const auto &b : buttons) {
    p.fillRect(b.Rect, QColor(0xf8, 0xf6, 0xf0));
    p.setPen(QColor(0x80, 0x78, 0x68));
    p.drawRect(b.Rect.adjusted(0, 0, -1, -1));
    p.setPen(QColor(0x30, 0x28, 0x20));
    p.drawText(b.Rect, Qt::AlignCenter, b.Text);
  }
  return image;
}

} // namespace

void TakeAlarmPictures(const QWidget &clockWindow, TAlarmFormSetup &setup) {
  if (const auto *alarm = clockWindow.findChild<QLabel *>("AlarmImage"))
    setup.AlarmPicture = alarm->pixmap();
  if (const auto *audioOff = clockWindow.findChild<QLabel *>("AudioOffImage"))
    setup.AudioOffPicture = audioOff->pixmap();
}

TAlarmForm::TAlarmForm(const TAlarmFormSetup &setup, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      setup_(setup) {
  setObjectName("AlarmForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);

  AlarmMap = new TQVImageMap(this);
  AlarmMap->setObjectName("AlarmMap");
  AlarmMap->AutoSize = false;
  AlarmMap->setGeometry(0, 0, kWidth, kHeight);
  TQVBitmap picture;
  picture.Image =
      (setup_.AlarmPicture.isNull() ? PlainAlarmPicture() : setup_.AlarmPicture.toImage())
          .convertToFormat(QImage::Format_RGB32);
  AlarmMap->Add(picture);
  AlarmMap->ShowHint = setup_.ShowHints;
  AddHotAreas(*this, AlarmFormHotAreas());

  Memo1 = new TQVRichEditOLE(this);
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(kMemoRect);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette white = Memo1->palette();
  white.setColor(QPalette::Base, Qt::white);
  Memo1->setPalette(white);
  Memo1->OnURLClick = [this](TQVRichEditOLE *, const std::string &url, Qt::MouseButton) {
    Guarded([&] { NoteLinkClicked(url); });
  };

  AudioOff = new QLabel(this);
  AudioOff->setObjectName("AudioOff");
  // Without a skin, the style's muted-speaker icon.
  AudioOff->setPixmap(setup_.AudioOffPicture.isNull()
                          ? style()->standardIcon(QStyle::SP_MediaVolumeMuted).pixmap(24, 24)
                          : setup_.AudioOffPicture);
  AudioOff->adjustSize();
  // Beside the buttons, in the strip under the note.
  AudioOff->move(kWidth - 20 - AudioOff->width(), 178 - AudioOff->height() / 2);
  AudioOff->hide();

  MediaPlayer = new QSoundEffect(this);
  MediaPlayer->setObjectName("MediaPlayer");
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setSingleShot(true);
  loadWatch_ = new QTimer(this);
  loadWatch_->setSingleShot(true);
  loadWatch_->setInterval(kLoadTimeoutMs);

  connect(AlarmMap, &TQVCustomImageMap::OnMapClick, this,
          GuardSlot([this](QObject *, const QString &area) { AlarmMapClick(area); }));
  connect(AlarmMap, &TQVCustomImageMap::OnMouseDown, this,
          GuardSlot([this](QObject *, Qt::MouseButton button, int x, int y) {
            MapMouseDown(button, x, y);
          }));
  connect(AlarmMap, &TQVCustomImageMap::OnMouseMove, this,
          GuardSlot([this](QObject *, int x, int y) { MapMouseMove(x, y); }));
  connect(AlarmMap, &TQVCustomImageMap::OnMouseUp, this,
          GuardSlot([this](QObject *, Qt::MouseButton button, int x, int y) {
            MapMouseUp(button, x, y);
          }));
  connect(MediaPlayer, &QSoundEffect::playingChanged, this,
          GuardSlot([this] { PlayerStateChanged(); }));
  connect(MediaPlayer, &QSoundEffect::statusChanged, this,
          GuardSlot([this] { PlayerStateChanged(); }));
  connect(Timer1, &QTimer::timeout, this, GuardSlot([this] { Ring(); }));
  connect(loadWatch_, &QTimer::timeout, this, GuardSlot([this] {
            if (ringing_ && MediaPlayer->status() != QSoundEffect::Ready) PlayerFailed();
          }));
}

namespace {
// Whether the file is a whole RIFF WAVE file: its "fmt " chunk and all of its
// "data" chunk are there. Qt's sound effect never finishes loading a file cut
// short (and keeps what it read until the program ends), so such files take
// the no-sound path before they reach it.
bool IsWholeWav(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  const QByteArray head = file.read(12);
  if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
  bool format = false;
  for (qint64 at = 12; at + 8 <= size;) {
    if (!file.seek(at)) return false;
    const QByteArray chunk = file.read(8);
    if (chunk.size() != 8) return false;
    const quint32 length = quint32(quint8(chunk[4])) | quint32(quint8(chunk[5])) << 8 |
                           quint32(quint8(chunk[6])) << 16 | quint32(quint8(chunk[7])) << 24;
    const qint64 end = at + 8 + qint64(length);
    if (chunk.startsWith("fmt ")) format = length >= 16 && end <= size;
    if (chunk.startsWith("data")) return format && length > 0 && end <= size;
    at = end + (length & 1); // chunks are padded to even sizes
  }
  return false;
}
} // namespace

TAlarmForm::~TAlarmForm() {
  // The sound is deleted with the window's children, after this part of the
  // window is gone; what it signals as it stops must not reach the window.
  MediaPlayer->disconnect(this);
}

void TAlarmForm::Prepare(const std::string &title, const std::string &note, int snoozeInterval,
                         bool loopSound, const std::string &soundPath) {
  setWindowTitle(AnsiToQString(title));
  Memo1->SetRichText(note);
  LoopSound = loopSound;
  SnoozeInterval = snoozeInterval;
  soundPath_ = soundPath;
  // The file is read (in the background) now, so the first ring starts at once.
  const QFileInfo file(QString::fromLocal8Bit(soundPath_.c_str()));
  if (file.isFile() && file.isReadable() && IsWholeWav(file.absoluteFilePath()))
    MediaPlayer->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool TAlarmForm::Sounding() const {
  return ringing_ && MediaPlayer->isPlaying();
}

void TAlarmForm::Ring() {
  Timer1->stop();
  if (isMinimized()) showNormal();
  AudioOff->hide();
  soundFailed_ = false;
  const QFileInfo file(QString::fromLocal8Bit(soundPath_.c_str()));
  if (!file.isFile() || !file.isReadable() || !IsWholeWav(file.absoluteFilePath()) ||
      QMediaDevices::audioOutputs().isEmpty() || MediaPlayer->status() == QSoundEffect::Error) {
    PlayerFailed();
    return;
  }
  ringing_ = true;
  MediaPlayer->setLoopCount(LoopSound ? QSoundEffect::Infinite : 1);
  MediaPlayer->play();
  if (MediaPlayer->status() != QSoundEffect::Ready) loadWatch_->start();
}

void TAlarmForm::PlayerStateChanged() {
  if (!ringing_) return;
  if (MediaPlayer->status() == QSoundEffect::Error) {
    PlayerFailed();
    return;
  }
  if (MediaPlayer->isPlaying()) return;
  if (!LoopSound) {
    ringing_ = false; // played to its end
    return;
  }
  // A looping sound stopped by itself (the player loops on its own, so the
  // output went away or faltered): once more from the start, a moment after
  // the player has finished stopping, unless no output is left.
  QTimer::singleShot(kLoopRestartDelayMs, this, GuardSlot([this] {
                       if (!ringing_ || MediaPlayer->isPlaying()) return;
                       if (QMediaDevices::audioOutputs().isEmpty()) {
                         PlayerFailed();
                         return;
                       }
                       MediaPlayer->play();
                     }));
}

void TAlarmForm::PlayerFailed() {
  ringing_ = false;
  soundFailed_ = true;
  loadWatch_->stop();
  MediaPlayer->stop();
  AudioOff->show();
}

void TAlarmForm::StopPlayer() {
  ringing_ = false;
  loadWatch_->stop();
  MediaPlayer->stop();
}

void TAlarmForm::AlarmMapClick(const QString &area) {
  // The areas act like buttons: released again for the next click.
  AlarmMap->AllAreasOff();
  if (area == QLatin1String("close"))
    CloseAlarm();
  else if (area == QLatin1String("snooze"))
    Snooze();
}

void TAlarmForm::CloseAlarm() {
  close();
}

void TAlarmForm::closeEvent(QCloseEvent *event) {
  Guarded([&] {
    Timer1->stop();
    // Whatever stopping the player raises, the window still closes.
    Guarded([&] { StopPlayer(); });
    emit Closed(this);
  });
  event->accept();
}

void TAlarmForm::Snooze() {
  StopPlayer();
  Timer1->setInterval(SnoozeInterval);
  Timer1->start();
  showMinimized();
}

void TAlarmForm::MapMouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::LeftButton) return;
  pressed_ = true;
  pressPos_ = QPoint(x, y);
}

void TAlarmForm::MapMouseMove(int x, int y) {
  if (pressed_) move(pos() + QPoint(x, y) - pressPos_);
}

void TAlarmForm::MapMouseUp(Qt::MouseButton button, int x, int y) {
  if (!pressed_ || button != Qt::LeftButton) return;
  MapMouseMove(x, y);
  pressed_ = false;
}

void TAlarmForm::NoteLinkClicked(const std::string &url) {
  if (setup_.OpenLink) setup_.OpenLink(url);
}

TAlarmForm *ShowAlarm(const TAlarmFormSetup &setup, const std::string &title,
                      const std::string &note, int snoozeInterval, bool loopSound,
                      const std::string &soundFile) {
  auto *form = new TAlarmForm(setup);
  form->Prepare(title, note, snoozeInterval, loopSound,
                AlarmSoundPath(setup.DataDir, setup.ProgramDir, soundFile));
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
  }
  form->show();
  form->Ring();
  return form;
}
