// JPEG pictures of the photo album, decoded with libjpeg-turbo: reduced while
// decoding (1/2, 1/4, 1/8) when a smaller picture serves, and turned upright
// by their EXIF orientation.
//
// Outside bytes are never trusted: a picture whose declared size or decoding
// memory passes the limits of foundation/QVLimits.h is refused before
// anything is allocated; a damaged picture raises; a truncated one gives the
// rows that were there (the rest mid-grey), or raises when not even its
// header is whole. Safe to call from several threads at once.
#pragma once

#include "notebook/NbThumbnail.h"

#include <string_view>

// True when the bytes begin like a JPEG file (FF D8 FF).
bool NbIsJpeg(std::string_view bytes);

// Decodes a JPEG file's bytes, upright. With a box (both sides positive) it
// decodes at the smallest of 1/1, 1/2, 1/4 and 1/8 whose result still covers
// the picture's fitted size in the box (NbFitSize), and FullWidth and
// FullHeight give the picture's own upright size; without one, at full size.
// Grayscale, RGB, YCbCr, CMYK and YCCK pictures give RGB. Raises ENbPicture
// with the reason.
TNbPicture NbDecodeJpeg(std::string_view bytes, int boxWidth = 0, int boxHeight = 0);

// The thumbnail of a JPEG file's bytes (NbMakeThumbnail over the picture
// decoded for that box). Raises ENbPicture.
TNbPicture NbJpegThumbnail(std::string_view bytes, int width, int height, TColor background);

// The orientation 1 to 8 in the payload of an APP1 segment that begins with
// "Exif\0\0" (TIFF tag 0x0112 of the first image directory); 1 when there is
// none or the segment is damaged.
int NbExifOrientation(std::string_view app1);
