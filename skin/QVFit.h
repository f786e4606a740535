// The fitting rule of pictures in boxes, shared by the skinned bitmaps and the
// photo album's thumbnails.
#pragma once

// A picture of width W and height H fitted into a box of w by h: unchanged
// when it fits or either side is not positive (never enlarged); else width w
// and height round(w * H / W), and when that is taller than h, height h and
// width round(W * h / H). Rounding is to the nearest, halves to even, in
// exact integer arithmetic. A box side that is not positive gives 0 by 0.
void FitIntoBox(int W, int H, int w, int h, int &width, int &height);
