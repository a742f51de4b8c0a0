/*
 * Converts between plain pixel rows and the image forms of the MB code. PictureToImage turns RGBA
 * into an MbmImage: it surveys the colours, picks or checks the kind, then allocates and fills the
 * palette and pixels. PackedDibToRgb goes the other way for decoding, from a packed DIB to
 * top-down RGB. In the first, colours travel as Key values, whose sorted distinct list serves both
 * as the palette and as the table for finding indexes.
 */
#include "tools/mbmtool/Picture.h"

#include <string.h>

#include <algorithm>

#include "image/MbmSizes.h"

namespace {

typedef unsigned int Key;  // transparency, red, green, blue from the high byte down

// Alpha is turned into transparency, so opaque colours have a high byte of 0: opaque red is
// 0x00FF0000. Sorted keys therefore put opaque colours first.
Key KeyOf(const unsigned char* rgba) {
  return static_cast<Key>(255 - rgba[3]) << 24 | static_cast<Key>(rgba[0]) << 16 |
         static_cast<Key>(rgba[1]) << 8 | rgba[2];
}

// Undoes KeyOf byte by byte, with transparency first.
MbmColour ColourOf(Key key) {
  MbmColour c = {static_cast<unsigned char>(key >> 24), static_cast<unsigned char>(key >> 16),
                 static_cast<unsigned char>(key >> 8), static_cast<unsigned char>(key)};
  return c;
}

// Asks for at least one byte, so a picture without pixels still gets a pointer and null can only
// mean failure.
template <typename T>
T* Allocate(size_t count) {
  return static_cast<T*>(MbmAllocate(count ? count * sizeof(T) : 1));
}

}  // namespace

int PictureToImage(const unsigned char* rgba, int width, int height, int kind, MbmImage& image, std::string& why) {
  const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<Key> colours(total);
  bool opaque = true, blackWhite = true, grey = true;
  for (size_t i = 0; i < total; ++i) {
    const unsigned char* p = rgba + 4 * i;
    colours[i] = KeyOf(p);
    opaque = opaque && p[3] == 255;
    grey = grey && p[0] == p[1] && p[1] == p[2];
    // GREY already covers this pixel, so red alone tells black from white.
    blackWhite = blackWhite && grey && (p[0] == 0 || p[0] == 255);
  }
  std::vector<Key> distinct(colours);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const size_t count = distinct.size();

  // Kinds 1 and 3 are used only on request. Transparency counts as part of the colour, so 300
  // opaque colours give kind 4, but two half-transparent ones still fit kind 0.
  if (kind < 0) kind = count <= 2 ? 0 : count <= 256 ? 2 : opaque ? 4 : 5;
  std::string colourCount = std::to_string(count) + (count == 1 ? " colour" : " colours");
  switch (kind) {
    case 0:
      if (count > 2) why = "the picture has " + colourCount + "; kind 0 holds 2";
      break;
    case 1:
      if (!opaque || !blackWhite) why = "kind 1 holds only opaque black and white";
      break;
    case 2:
      if (count > 256) why = "the picture has " + colourCount + "; kind 2 holds 256";
      break;
    case 3:
      if (!opaque || !grey) why = "kind 3 holds only opaque greys";
      break;
    case 4:
      if (!opaque) why = "the picture has transparency; kind 4 is opaque";
      break;
    case 5: break;
    default: why = "there is no kind " + std::to_string(kind) + " (0 to 5)"; break;
  }
  // WHY doubles as the failure flag, so the caller must pass it in empty.
  if (!why.empty()) return -1;

  image.width = width;
  image.height = height;
  image.bitsPerPixel = MbmKindDepth(kind);
  const size_t stride = static_cast<size_t>(MbmRowBytes(width, image.bitsPerPixel));
  const size_t bytes = stride * static_cast<size_t>(height);
  image.pixels = Allocate<unsigned char>(bytes);
  const int entries = MbmKindPaletteEntries(kind);
  if (entries > 0) image.palette = Allocate<MbmColour>(entries);
  if (!image.pixels || (entries > 0 && !image.palette)) {
    // Either allocation may have succeeded, so both are given up together.
    image.Release();
    why = "out of memory";
    return -1;
  }
  // The 1-bit kinds only set bits, so the rows must start at zero; this also clears the padding
  // bits.
  memset(image.pixels, 0, bytes);
  if (image.palette) {
    // Unused entries stay zero, which lets EncodeMbm shorten a counted palette.
    memset(image.palette, 0, static_cast<size_t>(entries) * sizeof(MbmColour));
    for (size_t i = 0; i < count; ++i) image.palette[i] = ColourOf(distinct[i]);
  }

  for (int y = 0; y < height; ++y) {
    unsigned char* row = image.pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      const unsigned char* p = rgba + 4 * i;
      switch (kind) {
        case 0:
        case 2: {
          // Every colour is in DISTINCT, so the search finds an exact match. Its position is the
          // palette index, at most 255 since kind 2 holds 256 colours.
          unsigned char index = static_cast<unsigned char>(
              std::lower_bound(distinct.begin(), distinct.end(), colours[i]) - distinct.begin());
          if (kind == 2) {
            row[x] = index;
          } else if (index) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
            row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | 0x80 >> (x & 7));
          }
          break;
        }
        case 1:
          // The picture was checked to be black and white, so red decides the bit.
          if (p[0] == 255) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | 0x80 >> (x & 7));
          break;
        case 3: row[x] = p[0]; break;
        case 4: memcpy(row + 3 * x, p, 3); break;
        default: {
          MbmColour c = ColourOf(colours[i]);
          memcpy(row + 4 * x, &c, 4);
          break;
        }
      }
    }
  }
  return kind;
}

std::vector<unsigned char> PackedDibToRgb(const unsigned char* block, int width, int height, int depth) {
  const unsigned char* table = block + MbmInfoHeaderSize;
  const int headerSize = MbmDibHeaderSize(depth);
  // DIB rows are padded, so their stride can be larger than the pixel bytes in a row.
  const size_t dibStride = static_cast<size_t>(MbmDibRowBytes(MbmRowBytes(width, depth)));
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    // The DIB is stored bottom-up: for height 3, output row 0 comes from stored row 2.
    const unsigned char* row = block + headerSize + static_cast<size_t>(height - 1 - y) * dibStride;
    for (int x = 0; x < width; ++x) {
      const unsigned char* bgr;
      if (depth == 1) {
        // Colour table entries are four bytes each, in the order blue, green, red, unused.
        bgr = table + 4 * (row[x >> 3] >> (7 - (x & 7)) & 1);
      } else if (depth == 8) {
        bgr = table + 4 * row[x];
      } else {
        // Three or four bytes per pixel; both begin with blue, green, red, so the fourth is simply
        // passed over.
        bgr = row + static_cast<size_t>(x) * (depth / 8);
      }
      unsigned char* to = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      to[0] = bgr[2];
      to[1] = bgr[1];
      to[2] = bgr[0];
    }
  }
  return rgb;
}
