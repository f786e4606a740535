// Alarm sounds through a real sound server: each test starts a PulseAudio
// daemon of its own with a null sink on loopback, plays the alarm's WAV (made
// by Python's wave module) and listens on the sink's monitor with parec;
// pactl shows the stream. Sounds that cannot play take the "no sound" path.
#include "organizer/ui/AlarmForm.h"
#include "organizer/ui/SoundRecorder.h"

#include "skin/qt/QVImageMap.h"

#include "testsupport/QtTestApp.h"
#include "testsupport/RealServers.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QLabel>
#include <QMediaDevices>
#include <QProcess>
#include <QSoundEffect>
#include <QTimer>
#include <cstdlib>
#include <functional>

namespace {

const QPoint kClose(40, 178), kSnooze(130, 178);
constexpr int kToneAmplitude = 8000;

class AlarmSoundTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The sound server must be known before Qt Multimedia first looks for one.
    const int port = FreePort();
    const std::string failed = StartPulseAudio(server_, dir_.Path() + "pulse", port);
    if (!failed.empty()) QV_SKIP_OR_FAIL_IN_CI(failed);
    env_.Set("PULSE_SERVER", "tcp:127.0.0.1:" + std::to_string(port));
    if (FindProgram("pactl").empty() || FindProgram("parec").empty())
      QV_SKIP_OR_FAIL_IN_CI("pactl and parec are missing (scripts/bootstrap installs them)");
    if (FindProgram("python3").empty()) QV_SKIP_OR_FAIL_IN_CI("python3 is missing");
    setup_.DataDir = dir_.Path();
    ASSERT_TRUE(Listen()) << "parec records nothing";
  }
  void TearDown() override {
    Settle(10);
    parec_.kill();
    parec_.waitForFinished(2000);
    server_.Stop();
  }

  // A mono 16-bit WAV of a 440 Hz tone, written by Python's wave module.
  void WriteTone(const std::string &name, double seconds) {
    const std::string script = "import math, struct, sys, wave\n"
                               "rate = 22050\n"
                               "w = wave.open(sys.argv[1], 'wb')\n"
                               "w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)\n"
                               "n = int(rate * float(sys.argv[2]))\n"
                               "w.writeframes(b''.join(struct.pack('<h', int(" +
                               std::to_string(kToneAmplitude) +
                               " * math.sin(2 * math.pi * 440 * i / rate))) for i in range(n)))\n"
                               "w.close()\n";
    QProcess python;
    python.start("python3", {"-c", QString::fromStdString(script),
                             QString::fromStdString(dir_.File(name)), QString::number(seconds)});
    ASSERT_TRUE(python.waitForFinished(10000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  }

  // Streams playing into the server now.
  int SinkInputs() {
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "sink-inputs"});
    // The test's own events keep running while pactl asks.
    WaitFor([&] { return pactl.state() == QProcess::NotRunning; }, 5000);
    int lines = 0;
    for (const QByteArray &line : pactl.readAllStandardOutput().split('\n'))
      if (!line.trimmed().isEmpty()) ++lines;
    return lines;
  }

  // Starts recording what reaches the null sink; true once sound data flows.
  bool Listen() {
    parec_.start("parec", {"-d", QString::fromStdString(kPulseNullSink) + ".monitor", "--raw",
                           "--format=s16le", "--channels=1", "--rate=22050", "--latency-msec=20"});
    if (!parec_.waitForStarted(5000)) return false;
    return WaitFor([&] { return parec_.bytesAvailable() > 0; });
  }
  // The loudest sample that reaches the null sink within the next ms.
  int PeakHeard(int ms) {
    parec_.readAllStandardOutput(); // what came before
    QByteArray samples;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      Settle(5);
      samples += parec_.readAllStandardOutput();
    }
    EXPECT_GT(samples.size(), 22050 * 2 * ms / 1000 / 2) << "the recording stalled";
    int peak = 0;
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(samples[i]) |
                                                    static_cast<std::uint8_t>(samples[i + 1]) << 8);
      peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
  }

  TempDir dir_;
  TServerProcess server_;
  ScopedEnv env_;
  QProcess parec_;
  TAlarmFormSetup setup_;
};

TEST_F(AlarmSoundTest, TheSoundPlaysOnceThroughTheServer) {
  WriteTone("1.wav", 1.5);
  TAlarmForm *form = ShowAlarm(setup_, "Once", "", 300000, false, "1.wav");
  ASSERT_TRUE(WaitFor([&] { return SinkInputs() == 1; })) << "no stream reached the server";
  EXPECT_FALSE(form->SoundFailed());
  EXPECT_FALSE(form->AudioOff->isVisible());
  EXPECT_GT(PeakHeard(250), kToneAmplitude / 2);
  // A second and a half of tone, not looped: it ends by itself, and the
  // window stays.
  ASSERT_TRUE(WaitFor([&] { return !form->Sounding(); }, 4000));
  Settle(700); // the player says it stopped before its last buffer has played
  EXPECT_LT(PeakHeard(300), 100);
  EXPECT_TRUE(form->isVisible());
  Click(form->AlarmMap, kClose);
  Settle(10);
}

TEST_F(AlarmSoundTest, ALoopedSoundPlaysUntilSnoozeAndAgainAfterIt) {
  WriteTone("2.wav", 0.3);
  TAlarmForm *form = ShowAlarm(setup_, "Loop", "", 300000, true, "2.wav");
  ASSERT_TRUE(WaitFor([&] { return SinkInputs() == 1; }));
  Settle(1000); // three times as long as the sound
  EXPECT_TRUE(form->Sounding());
  EXPECT_GT(PeakHeard(400), kToneAmplitude / 2);
  EXPECT_EQ(SinkInputs(), 1);
  form->SnoozeInterval = 1500;
  Click(form->AlarmMap, kSnooze);
  EXPECT_FALSE(form->Sounding());
  Settle(300);
  EXPECT_LT(PeakHeard(300), 100);
  // The snooze timer rings it again, looping as before.
  ASSERT_TRUE(WaitFor([&] { return form->Sounding(); }, 3000));
  EXPECT_GT(PeakHeard(500), kToneAmplitude / 2);
  Click(form->AlarmMap, kClose);
  Settle(300);
  EXPECT_LT(PeakHeard(300), 100);
}

TEST_F(AlarmSoundTest, TwoAlarmsSoundTogether) {
  WriteTone("3.wav", 0.3);
  TAlarmForm *first = ShowAlarm(setup_, "One", "", 300000, true, "3.wav");
  TAlarmForm *second = ShowAlarm(setup_, "Two", "", 300000, true, "3.wav");
  ASSERT_TRUE(WaitFor([&] { return SinkInputs() == 2; }));
  Click(first->AlarmMap, kClose);
  ASSERT_TRUE(WaitFor([&] { return SinkInputs() == 1; }));
  EXPECT_TRUE(second->Sounding());
  Click(second->AlarmMap, kClose);
  Settle(10);
}

TEST_F(AlarmSoundTest, ASoundThatCannotPlayGivesTheNoSoundPicture) {
  struct Case {
    const char *name, *file, *bytes; // bytes null: the file is not there
  };
  const Case cases[] = {
      {"missing_file", "gone.wav", nullptr},
      {"not_a_wave", "text.wav", "this is no sound at all"},
      {"header_cut_short", "cut.wav", "RIFF\x24\x08\x00\x00WAVEfmt "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) dir_.Write(c.file, c.bytes);
    TAlarmForm *form = ShowAlarm(setup_, c.name, "still shown", 300000, true, c.file);
    ASSERT_TRUE(WaitFor([&] { return form->SoundFailed(); }, 6000));
    EXPECT_TRUE(form->AudioOff->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Sounding());
    EXPECT_EQ(SinkInputs(), 0);
    Click(form->AlarmMap, kClose);
    Settle(10);
  }
}

// A recording from the default input (here the null sink's monitor, while an
// alarm's tone plays into the sink) becomes a WAV file that holds the tone;
// the time limit ends it by itself.
TEST_F(AlarmSoundTest, ARecordingOfTheInputIsAWavFileThatHoldsIt) {
  // A microphone that hears the null sink: a source remapped from its monitor
  // (programs do not offer monitors as inputs), made the default input.
  const auto pactl = [&](const QStringList &args) {
    QProcess process;
    process.start("pactl", args);
    EXPECT_TRUE(WaitFor([&] { return process.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  };
  pactl({"load-module", "module-remap-source", "source_name=qvmic",
         "master=" + QString::fromStdString(kPulseNullSink) + ".monitor"});
  pactl({"set-default-source", "qvmic"});
  WriteTone("tone.wav", 4.0);
  TAlarmForm *form = ShowAlarm(setup_, "Tone", "", 300000, true, "tone.wav");
  ASSERT_TRUE(WaitFor([&] { return SinkInputs() == 1; }));

  TSoundRecorder recorder;
  recorder.LimitMs = 1500;
  int stopped = 0;
  bool saved = false;
  QObject::connect(&recorder, &TSoundRecorder::Stopped, [&](bool ok) {
    ++stopped;
    saved = ok;
  });
  ASSERT_TRUE(recorder.Start(dir_.File("7.wav")))
      << "no input to record from: " << QMediaDevices::audioInputs().size() << " inputs, default '"
      << QMediaDevices::defaultAudioInput().description().toStdString() << "'";
  EXPECT_TRUE(recorder.Recording());
  ASSERT_TRUE(WaitFor([&] { return stopped > 0; }, 6000)) << "the limit did not stop it";
  EXPECT_EQ(stopped, 1);
  EXPECT_TRUE(saved);
  EXPECT_FALSE(recorder.Recording());
  Click(form->AlarmMap, kClose);

  const std::string wav = dir_.Read("7.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  const auto le16 = [&](std::size_t at) {
    return static_cast<int>(static_cast<std::uint8_t>(wav[at]) |
                            static_cast<std::uint8_t>(wav[at + 1]) << 8);
  };
  const int channels = le16(22), bits = le16(34), format = le16(20);
  const int rate = le16(24) | le16(26) << 16;
  const std::size_t frames = (wav.size() - 44) / std::size_t(channels * bits / 8);
  EXPECT_GT(frames, std::size_t(rate) / 2) << "at least half a second";
  if (format == 1 && bits == 16) {
    int peak = 0;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
      peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(le16(i)))));
    EXPECT_GT(peak, kToneAmplitude / 4) << "the tone was recorded";
  }
}

} // namespace
