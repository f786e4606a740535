// Recording to WAV from the default audio input.
#include "organizer/ui/SoundRecorder.h"

#include "foundation/QVFiles.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/WavFile.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

// limit_ fires once: after LimitMs a single Stop() ends and saves the recording.
TSoundRecorder::TSoundRecorder(QObject *parent) : QObject(parent) {
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, GuardSlot([this] { Stop(); }));
}

// Stops the capture without saving, so a recording still running at destruction writes no file and
// emits no Stopped.
TSoundRecorder::~TSoundRecorder() {
  if (source_) source_->stop();
}

bool TSoundRecorder::Start(const std::string &path) {
  // A recording already in progress is finished and saved first.
  Stop();
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return false;
  // Mono 16-bit at 22050 Hz, as the program's own sounds are; else what the
  // device offers.
  QAudioFormat format;
  format.setSampleRate(22050);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  // Falls back to the device's preferred format. Unsigned 8-bit and unknown sample formats are
  // refused, so the WAV writer only gets signed integer or float samples.
  if (!device.isFormatSupported(format)) format = device.preferredFormat();
  if (format.sampleFormat() == QAudioFormat::UInt8 ||
      format.sampleFormat() == QAudioFormat::Unknown)
    return false;
  source_ = new QAudioSource(device, format, this);
  input_ = source_->start();
  // On failure the source is freed at once and the recorder stays idle, so a later Stop() returns
  // false.
  if (!input_ || source_->error() != QAudio::NoError) {
    delete source_;
    source_ = nullptr;
    input_ = nullptr;
    return false;
  }
  path_ = path;
  samples_.clear();
  sampleRate_ = format.sampleRate();
  channels_ = format.channelCount();
  // For example, Int32 gives 32 bits, and Float also gives 32 with float_ set.
  bits_ = format.bytesPerSample() * 8;
  float_ = format.sampleFormat() == QAudioFormat::Float;
  // Each readyRead appends what arrived; the input_ check ignores a signal that comes after Stop()
  // cleared it.
  connect(input_, &QIODevice::readyRead, this, GuardSlot([this] {
            if (input_) samples_ += input_->readAll();
          }));
  limit_.start(LimitMs);
  return true;
}

// Returns false and emits nothing when idle. Otherwise it drains the pending input and frees the
// source with deleteLater. It then writes the file, and a write exception counts as not saved, a
// result that both Stopped and the return value report.
bool TSoundRecorder::Stop() {
  if (!source_) return false;
  limit_.stop();
  if (input_) samples_ += input_->readAll();
  source_->stop();
  source_->deleteLater();
  source_ = nullptr;
  input_ = nullptr;
  bool saved = false;
  try {
    WriteFileSafely(path_,
                    MakeWavFile({sampleRate_, channels_, bits_, float_},
                                std::string_view(samples_.constData(),
                                                 static_cast<std::size_t>(samples_.size()))));
    saved = true;
  } catch (const std::exception &) {
  }
  samples_.clear();
  emit Stopped(saved);
  return saved;
}
