// The WAV files of recordings, field by field, and a partial frame left out.
#include "organizer/core/WavFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Le(unsigned value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

TEST(WavFile, HeaderFieldsAroundTheSamples) {
  const std::string samples = "\x01\x02\x03\x04\x05\x06\x07"; // three frames and a byte
  const std::string wav = MakeWavFile({22050, 1, 16, false}, samples);
  const std::string expected = std::string("RIFF") + Le(36 + 6, 4) + // the rest of the file
                               "WAVE" + "fmt " + Le(16, 4) +         // fmt chunk of 16 bytes
                               Le(1, 2) +                            // PCM
                               Le(1, 2) +                            // one channel
                               Le(22050, 4) +                        // frames a second
                               Le(44100, 4) +                        // bytes a second
                               Le(2, 2) +                            // bytes a frame
                               Le(16, 2) +                           // bits a sample
                               "data" + Le(6, 4) + samples.substr(0, 6);
  EXPECT_EQ(wav, expected);
}

TEST(WavFile, FloatStereo) {
  const std::string wav = MakeWavFile({48000, 2, 32, true}, std::string(16, '\0'));
  EXPECT_EQ(wav.substr(20, 2), Le(3, 2)) << "IEEE float";
  EXPECT_EQ(wav.substr(22, 2), Le(2, 2));
  EXPECT_EQ(wav.substr(28, 4), Le(48000 * 8, 4));
  EXPECT_EQ(wav.substr(32, 2), Le(8, 2));
  EXPECT_EQ(wav.size(), 44u + 16u);
}

} // namespace
