// The fitting rule of pictures in boxes.
#include "skin/QVFit.h"

#include <cstdint>

namespace {
// round(numerator / denominator) for positive values, halves to even.
int RoundHalfEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  const std::int64_t twice = 2 * (numerator % denominator);
  if (twice > denominator || (twice == denominator && (quotient & 1))) ++quotient;
  return static_cast<int>(quotient);
}
} // namespace

void FitIntoBox(int W, int H, int w, int h, int &width, int &height) {
  width = W;
  height = H;
  if ((W <= w && H <= h) || W <= 0 || H <= 0) return;
  if (w <= 0 || h <= 0) {
    width = height = 0;
    return;
  }
  width = w;
  height = RoundHalfEven(std::int64_t(w) * H, W);
  if (height > h) {
    width = RoundHalfEven(std::int64_t(W) * h, H);
    height = h;
  }
}
