// Recorded sounds as WAV files: a RIFF header with one "fmt " chunk and one
// "data" chunk around the samples, little-endian, as every player reads them.
#pragma once

#include <string>
#include <string_view>

struct TWavFormat {
  int SampleRate = 22050;
  int Channels = 1;
  int BitsPerSample = 16;
  bool Float = false; // IEEE floating point samples instead of integers
};

// The whole file for the samples (interleaved frames). A trailing partial
// frame is left out; so is whatever would take the file past 4 GiB.
std::string MakeWavFile(const TWavFormat &format, std::string_view samples);
