// The buffer sizes of an image and of its packed DIB. A size is -1 when it would not fit in a signed
// 32-bit size, so that no caller ever multiplies its way past the range.
// Row lengths are worked out in 64 bits, where no 32-bit width can overflow them: a picture without
// rows needs no memory, however wide it is.
#pragma once
#include <limits.h>

#include "image/MbmFormat.h"

// Bytes of one image row: whole bytes at 1 bit, no padding otherwise; -1 for a negative width or an
// unknown depth.
inline long long MbmRowBytes(int width, int bitsPerPixel) {
  if (width < 0) return -1;
  switch (bitsPerPixel) {
    case 1: return width / 8 + (width % 8 != 0);
    case 8: return width;
    case 24: return 3LL * width;
    case 32: return 4LL * width;
  }
  return -1;
}

// The same, or -1 beyond INT_MAX.
inline int MbmRowStride(int width, int bitsPerPixel) {
  long long bytes = MbmRowBytes(width, bitsPerPixel);
  return bytes > INT_MAX ? -1 : static_cast<int>(bytes);
}

// A DIB row is the image row raised to a multiple of 4 bytes.
inline long long MbmDibRowBytes(long long rowBytes) { return rowBytes < 0 ? -1 : (rowBytes + 3) & ~3LL; }

// BITMAPINFOHEADER and its colour table, which has as many entries as the image's palette would.
const int MbmInfoHeaderSize = 40;
inline int MbmColourTableSize(int bitsPerPixel) { return MbmPaletteEntries(bitsPerPixel) * 4; }
inline int MbmDibHeaderSize(int bitsPerPixel) { return MbmInfoHeaderSize + MbmColourTableSize(bitsPerPixel); }

// HEADER + ROWS x STRIDE, or -1 beyond INT_MAX.
inline int MbmBlockSize(int header, int rows, long long stride) {
  if (rows < 0 || stride < 0) return -1;
  if (rows != 0 && stride > (INT_MAX - header) / rows) return -1;
  return header + static_cast<int>(rows * stride);
}

// The pixel buffer of an image, and its packed DIB; -1 beyond INT_MAX or for an unknown depth.
inline int MbmPixelBytes(int width, int height, int bitsPerPixel) {
  return MbmBlockSize(0, height, MbmRowBytes(width, bitsPerPixel));
}
inline int MbmPackedDibBytes(int width, int height, int bitsPerPixel) {
  return MbmBlockSize(MbmDibHeaderSize(bitsPerPixel), height, MbmDibRowBytes(MbmRowBytes(width, bitsPerPixel)));
}
