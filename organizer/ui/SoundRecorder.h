// Records a reminder's spoken message from the default audio input into a
// WAV file: two minutes at the most, then it stops by itself. Without an input
// device nothing starts (a reminder then keeps its sound); a recording that
// cannot be written leaves the old file as it was.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <string>

class QAudioSource;
class QIODevice;

class TSoundRecorder : public QObject {
  Q_OBJECT
public:
  static constexpr int kLimitMs = 120000;
  explicit TSoundRecorder(QObject *parent = nullptr);
  ~TSoundRecorder() override;

  // Starts recording for path; false when there is no input to record from.
  bool Start(const std::string &path);
  bool Recording() const { return source_ != nullptr; }
  // Ends the recording and writes the file; true when it was written.
  bool Stop();
  int LimitMs = kLimitMs;

signals:
  // The recording ended (by Stop or at the limit); saved: the file is written.
  void Stopped(bool saved);

private:
  QAudioSource *source_ = nullptr;
  QIODevice *input_ = nullptr;
  QByteArray samples_;
  QTimer limit_;
  std::string path_;
  int sampleRate_ = 0, channels_ = 0, bits_ = 0;
  bool float_ = false;
};
