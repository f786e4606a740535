// The bitmap strip stream: a 16-byte header, the width and height lists and
// the strip picture. The screen side (QVBmpList.h) builds the strip from it.
#pragma once

#include "foundation/QVTypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class TStream;

// A strip stream whose header cannot be true: negative or oversized lengths,
// a negative count, texts that run beyond the stream.
class EQVStripError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TQVStripData {
  std::string WidthS; // "24,24,30,": one number per image, each with its comma
  std::string HeightS;
  std::int32_t Count = 0;
  TColor TransparentColor = 0x1FFFFFFF;
  std::string Picture; // the strip as a "BM" file; may be empty
};

// Reads from position 0 to the end of the stream. Raises EQVStripError.
TQVStripData ReadStripStream(TStream &stream);
void WriteStripStream(TStream &stream, const TQVStripData &data);

// The k-th number (from 0) of a width or height list; a number counts only
// when a comma follows it, and a missing or bad number is 0.
int StripNumber(std::string_view list, int k);
// How many numbers the list holds (commas).
int StripNumberCount(std::string_view list);
// The list with its k-th number replaced (k beyond the end: unchanged).
std::string ReplaceStripNumber(std::string_view list, int k, int value);
