// Buffer sizes of an image and of its packed DIB. Each is -1 when it would not fit in a signed
// 32-bit size, so that no caller ever multiplies its way past the range.
#pragma once
#include <limits.h>

// Bytes of one image row: whole bytes at 1 bit, no padding otherwise; -1 for an unknown depth.
inline int MbmRowStride(int width, int bitsPerPixel) {
  if (width < 0) return -1;
  switch (bitsPerPixel) {
    case 1: return width / 8 + (width % 8 != 0);
    case 8: return width;
    case 24: return width > INT_MAX / 3 ? -1 : 3 * width;
    case 32: return width > INT_MAX / 4 ? -1 : 4 * width;
  }
  return -1;
}

// A DIB row is the image row raised to a multiple of 4 bytes.
inline int MbmDibStride(int rowStride) {
  if (rowStride < 0 || rowStride > INT_MAX - 3) return -1;
  return (rowStride + 3) & ~3;
}

// BITMAPINFOHEADER and its colour table.
inline int MbmDibHeaderSize(int bitsPerPixel) {
  return bitsPerPixel == 1 ? 40 + 2 * 4 : bitsPerPixel == 8 ? 40 + 256 * 4 : 40;
}

// HEADER + ROWS x STRIDE, or -1 beyond INT_MAX.
inline int MbmBlockSize(int header, int rows, int stride) {
  if (rows < 0 || stride < 0) return -1;
  if (stride != 0 && rows > (INT_MAX - header) / stride) return -1;
  return header + rows * stride;
}
