// A GDI DIB section made from the packed DIB. The colour table of a 1- or 8-bit image is realized as
// a logical palette in the screen DC first, so that a palette display maps the bitmap's colours.
#include <string.h>

#include "image/MbmImage.h"
#include "image/MbmSizes.h"

static HPALETTE CreateTablePalette(const unsigned char* block, int entries) {
  LOGPALETTE* logical = static_cast<LOGPALETTE*>(MbmAllocate(4 + 4 * static_cast<size_t>(entries)));
  if (!logical) return nullptr;
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(entries);
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(block + MbmInfoHeaderSize);
  for (int i = 0; i < entries; ++i) {
    logical->palPalEntry[i].peRed = table[i].rgbRed;
    logical->palPalEntry[i].peGreen = table[i].rgbGreen;
    logical->palPalEntry[i].peBlue = table[i].rgbBlue;
    logical->palPalEntry[i].peFlags = 0;
  }
  HPALETTE palette = CreatePalette(logical);
  MbmFree(logical);
  return palette;
}

HBITMAP MbmImage::CreateDibSection(COLORREF background, bool keepAlpha) const {
  unsigned char* block = BuildPackedDib(background, keepAlpha);
  if (!block) return nullptr;
  const int bitCount = reinterpret_cast<const BITMAPINFOHEADER*>(block)->biBitCount;
  const int entries = MbmColourTableSize(bitCount) / 4;
  HPALETTE tablePalette = entries ? CreateTablePalette(block, entries) : nullptr;

  HDC screen = GetDC(nullptr);
  HPALETTE previous = nullptr;
  if (tablePalette) {
    previous = SelectPalette(screen, tablePalette, FALSE);
    RealizePalette(screen);
  }
  void* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(block), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    const int offset = MbmDibHeaderSize(bitCount);
    memcpy(bits, block + offset, static_cast<size_t>(PackedDibSize() - offset));
  }
  if (previous) SelectPalette(screen, previous, FALSE);
  ReleaseDC(nullptr, screen);
  MbmFree(block);
  if (tablePalette) DeleteObject(tablePalette);
  return bitmap;
}
