// MbmImage: the program's in-memory raster image, loaded from the MB image format.
#pragma once
#include <stddef.h>

#ifdef _WIN32
#include <windows.h>
#else
#include "image/MbmWindowsTypes.h"
#endif

// A colour: transparency is the background's weight in 255ths (0 opaque, 255 background alone).
struct MbmColour {
  unsigned char transparency;
  unsigned char red;
  unsigned char green;
  unsigned char blue;
};

inline bool operator==(const MbmColour& a, const MbmColour& b) {
  return a.transparency == b.transparency && a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(const MbmColour& a, const MbmColour& b) { return !(a == b); }

typedef int MbmResult;
enum : int {
  MbmNoInput = -1,
  MbmOk = 0,
  MbmBadMagic = 1,
  MbmBadSize = 2,
  MbmBadKind = 3,
  MbmBadCompression = 4,
  MbmOutOfMemory = 5,
  MbmBadStream = 6,
};

// The numbers are fixed: callers pass them as plain integers. 3 is not an operation of its own; it
// and every other number outside this list act as Invert on a colour (and do nothing to the pixel
// values of an image without a palette).
enum ColourOp : int {
  SwapChannels = 0,
  AverageChannels = 1,
  CopyChannel = 2,
  Greyscale = 4,
  Invert = 5,
};

// The library's one pair of allocation functions: the system heap in the program, the C heap in the
// native build. Blocks that the library hands out (BuildPackedDib) are freed with MbmFree.
void* MbmAllocate(size_t size);
void MbmFree(void* block);

class MbmImage {
public:
  int width;
  int height;
  int bitsPerPixel;       // 1, 8, 24 or 32; 0 when empty
  MbmColour* palette;     // 2 entries (kind 0) or 256 (kind 2), else null
  unsigned char* pixels;  // top row first, rows unpadded (1-bit rows fill whole bytes)

  MbmImage();
  ~MbmImage();
  MbmImage(const MbmImage&) = delete;
  MbmImage& operator=(const MbmImage&) = delete;

  // Loads an MB blob of LENGTH bytes; never reads beyond them. MbmNoInput and MbmBadMagic leave the
  // image as it was; every other failure leaves it empty.
  MbmResult Load(const unsigned char* blob, size_t length);
  void Release();

  // The packed DIB: a BITMAPINFOHEADER, the colour table and bottom-up rows, composited over
  // BACKGROUND. Null for an empty image, a size beyond 32 bits, or a failed allocation; the caller
  // frees the block with MbmFree. PackedDibSize is -1 for a size beyond 32 bits.
  int PackedDibSize() const;
  unsigned char* BuildPackedDib(COLORREF background, bool keepAlpha) const;
#ifdef _WIN32
  // A DIB section made from the packed DIB, or null; the caller deletes it with DeleteObject.
  HBITMAP CreateDibSection(COLORREF background, bool keepAlpha) const;
#endif

  // Changes the colours in place: see ColourOp.
  void ApplyColourOp(int operation, int channelA, int channelB);
};

// Reverses the byte order of COUNT consecutive 4-byte groups in place.
void ReverseQuads(unsigned char* bytes, int count);
