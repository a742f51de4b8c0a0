// Export to a packed DIB: a BITMAPINFOHEADER, the colour table and the rows bottom-up, with every
// transparency composited over the caller's background (or, at 32 bits, kept as opacity).
#include <string.h>

#include "image/MbmImage.h"
#include "image/MbmSizes.h"

void ReverseQuads(unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i, bytes += 4) {
    unsigned char b0 = bytes[0], b1 = bytes[1];
    bytes[0] = bytes[3];
    bytes[1] = bytes[2];
    bytes[2] = b1;
    bytes[3] = b0;
  }
}

static bool IsDepth(int bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

int MbmImage::PackedDibSize() const {
  if (!IsDepth(bitsPerPixel)) return MbmDibHeaderSize(bitsPerPixel);
  return MbmPackedDibBytes(width, height, bitsPerPixel);
}

namespace {

struct Background {
  int red, green, blue;
};

inline unsigned char Mix(int colour, int background, int t) {
  return static_cast<unsigned char>((colour * (255 - t) + background * t) / 255);
}

// One colour in MbmColour order (transparency, red, green, blue), made opaque over the background.
inline void Composite(unsigned char* colour, const Background& k) {
  int t = colour[0];
  if (t == 0) return;
  colour[0] = 0;
  colour[1] = Mix(colour[1], k.red, t);
  colour[2] = Mix(colour[2], k.green, t);
  colour[3] = Mix(colour[3], k.blue, t);
}

inline void PutQuad(unsigned char* to, int blue, int green, int red) {
  to[0] = static_cast<unsigned char>(blue);
  to[1] = static_cast<unsigned char>(green);
  to[2] = static_cast<unsigned char>(red);
  to[3] = 0;
}

void BuildColourTable(const MbmImage& image, const Background& k, unsigned char* table) {
  const int entries = MbmColourTableSize(image.bitsPerPixel) / 4;
  if (image.palette) {
    memcpy(table, image.palette, static_cast<size_t>(entries) * 4);
    for (int i = 0; i < entries; ++i) Composite(table + 4 * i, k);
    ReverseQuads(table, entries);
  } else if (entries == 2) {
    // Without a palette a 0 bit draws the background's complement and a 1 bit the background.
    PutQuad(table, 255 - k.blue, 255 - k.green, 255 - k.red);
    PutQuad(table + 4, k.blue, k.green, k.red);
  } else {
    // The ramp from the complement (0) to the background itself (255).
    for (int i = 0; i < 256; ++i) {
      PutQuad(table + 4 * i, ((255 - i) * (255 - k.blue) + i * k.blue) / 255,
              ((255 - i) * (255 - k.green) + i * k.green) / 255, ((255 - i) * (255 - k.red) + i * k.red) / 255);
    }
  }
}

}  // namespace

unsigned char* MbmImage::BuildPackedDib(COLORREF background, bool keepAlpha) const {
  if (!IsDepth(bitsPerPixel)) return nullptr;
  const int size = PackedDibSize();
  if (size < 0) return nullptr;
  unsigned char* block = static_cast<unsigned char*>(MbmAllocate(static_cast<size_t>(size)));
  if (!block) return nullptr;
  memset(block, 0, static_cast<size_t>(size));

  BITMAPINFOHEADER header = {};
  header.biSize = MbmInfoHeaderSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  memcpy(block, &header, sizeof header);

  const Background k = {static_cast<int>(background & 0xFF), static_cast<int>(background >> 8 & 0xFF),
                        static_cast<int>(background >> 16 & 0xFF)};
  if (bitsPerPixel <= 8) BuildColourTable(*this, k, block + MbmInfoHeaderSize);

  // The block fits in 32 bits, so its rows do: a picture without rows may have any width.
  const int headerSize = MbmDibHeaderSize(bitsPerPixel);
  const long long rowBytes = MbmRowBytes(width, bitsPerPixel);
  const size_t rowStride = static_cast<size_t>(rowBytes);
  const size_t dibStride = static_cast<size_t>(MbmDibRowBytes(rowBytes));
  for (int i = 0; rowStride > 0 && i < height; ++i) {
    unsigned char* to = block + headerSize + static_cast<size_t>(height - 1 - i) * dibStride;
    const unsigned char* from = pixels + static_cast<size_t>(i) * rowStride;
    if (bitsPerPixel == 24) {
      for (int x = 0; x < width; ++x, to += 3, from += 3) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      }
    } else if (bitsPerPixel == 32) {
      // Transparency, red, green, blue becomes blue, green, red and the opacity or 0.
      for (int x = 0; x < width; ++x, to += 4, from += 4) {
        unsigned char quad[4] = {from[0], from[1], from[2], from[3]};
        if (keepAlpha) {
          quad[0] = static_cast<unsigned char>(255 - quad[0]);
        } else {
          Composite(quad, k);
        }
        to[0] = quad[3];
        to[1] = quad[2];
        to[2] = quad[1];
        to[3] = quad[0];
      }
    } else {
      memcpy(to, from, rowStride);
    }
  }
  return block;
}
