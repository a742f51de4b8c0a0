// A 32-bit DIB section with its rows top down, to draw into and read back: each pixel a DWORD,
// 0x00RRGGBB. Null when the system cannot make it; the caller deletes it.
#pragma once
#include <windows.h>

inline HBITMAP TopDownDibSection(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
