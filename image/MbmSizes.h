// The MB header's fields, and the buffer sizes of an image and of its packed DIB. A size is -1 when
// it would not fit in a signed 32-bit size, so that no caller ever multiplies its way past the range.
// Row lengths are worked out in 64 bits, where no 32-bit width can overflow them: a picture without
// rows needs no memory, however wide it is.
#pragma once
#include <limits.h>

// The little-endian 32-bit value at AT, as the MB header stores its width and height.
inline int MbmReadInt32(const unsigned char* at) {
  unsigned int value = at[0] | at[1] << 8 | at[2] << 16 | static_cast<unsigned int>(at[3]) << 24;
  return static_cast<int>(value);
}

// Bits per pixel of an MB kind: 0 and 1 are 1-bit, 2 and 3 8-bit, 4 24-bit, 5 32-bit; 0 for any
// other kind.
inline int MbmKindDepth(int kind) {
  static const int depths[] = {1, 1, 8, 8, 24, 32};
  return kind >= 0 && kind <= 5 ? depths[kind] : 0;
}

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

// BITMAPINFOHEADER and its colour table: 2 entries at 1 bit, 256 at 8, none otherwise.
const int MbmInfoHeaderSize = 40;
inline int MbmColourTableSize(int bitsPerPixel) { return bitsPerPixel == 1 ? 2 * 4 : bitsPerPixel == 8 ? 256 * 4 : 0; }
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
