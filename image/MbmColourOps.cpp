// In-place colour operations: on the pixels of 24- and 32-bit images, on the palette entries of 1-
// and 8-bit images, and (inversion only) on the pixel values of 1- and 8-bit images without one.
#include "image/MbmImage.h"
#include "image/MbmSizes.h"

namespace {

// The x87 unit keeps intermediates in extended precision; storing each step as a double rounds it
// exactly as double arithmetic does, so that the truncated grey is the same on every processor.
inline unsigned char PixelGrey(int red, int green, int blue) {
  volatile double greenPart = green * 0.59;
  volatile double bluePart = blue * 0.11;
  volatile double sum = greenPart + bluePart;
  volatile double redPart = red * 0.3;
  volatile double grey = sum + redPart;
  return static_cast<unsigned char>(static_cast<int>(grey));
}

inline unsigned char PaletteGrey(int red, int green) {
  volatile double greenPart = green * 0.7;
  volatile double redPart = red * 0.3;
  volatile double grey = greenPart + redPart;
  return static_cast<unsigned char>(static_cast<int>(grey));
}

// One pixel or entry. COLOUR points at its red byte; A and B are byte offsets from COLOUR, where -1
// is the transparency of a palette entry or 32-bit pixel.
inline void ApplyToColour(unsigned char* colour, int operation, int a, int b, bool palette) {
  switch (operation) {
    case SwapChannels: {
      unsigned char t = colour[a];
      colour[a] = colour[b];
      colour[b] = t;
      break;
    }
    case AverageChannels: colour[a] = colour[b] = static_cast<unsigned char>((colour[a] + colour[b]) / 2); break;
    case CopyChannel: colour[b] = colour[a]; break;
    case Greyscale:
      colour[0] = colour[1] = colour[2] =
          palette ? PaletteGrey(colour[0], colour[1]) : PixelGrey(colour[0], colour[1], colour[2]);
      break;
    default:
      // Invert, and every number that names no operation (3 among them): an unknown number still
      // changes the colours the same way on every image, rather than being refused.
      colour[0] = static_cast<unsigned char>(255 - colour[0]);
      colour[1] = static_cast<unsigned char>(255 - colour[1]);
      colour[2] = static_cast<unsigned char>(255 - colour[2]);
      break;
  }
}

inline bool ReadsChannels(int operation) {
  return operation == SwapChannels || operation == AverageChannels || operation == CopyChannel;
}

void ApplyToColours(unsigned char* colours, size_t count, size_t size, int operation, int channelA, int channelB,
                    bool palette) {
  // Channel 1 (red) is the first byte of a 24-bit pixel and the second of a four-byte colour.
  unsigned char* red = colours + (size == 4 ? 1 : 0);
  int lowest = size == 4 ? 0 : 1;
  if (ReadsChannels(operation) && (channelA < lowest || channelA > 3 || channelB < lowest || channelB > 3)) return;
  const int a = channelA - 1, b = channelB - 1;
  for (size_t i = 0; i < count; ++i, red += size) ApplyToColour(red, operation, a, b, palette);
}

void InvertValues(MbmImage& image) {
  if (image.bitsPerPixel == 8) {
    size_t total = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < total; ++i) image.pixels[i] = static_cast<unsigned char>(255 - image.pixels[i]);
    return;
  }
  // 1 bit: the padding bits after the last pixel of each row stay as they are.
  const int stride = MbmRowStride(image.width, 1);
  if (stride <= 0) return;
  const int lastBits = image.width - 8 * (stride - 1);
  const unsigned char lastMask = static_cast<unsigned char>(0xFF << (8 - lastBits));
  unsigned char* row = image.pixels;
  for (int y = 0; y < image.height; ++y, row += stride) {
    for (int x = 0; x < stride - 1; ++x) row[x] = static_cast<unsigned char>(~row[x]);
    row[stride - 1] ^= lastMask;
  }
}

}  // namespace

void MbmImage::ApplyColourOp(int operation, int channelA, int channelB) {
  if (bitsPerPixel == 24 || bitsPerPixel == 32) {
    if (width <= 0 || height <= 0) return;
    size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    ApplyToColours(pixels, total, bitsPerPixel == 24 ? 3 : 4, operation, channelA, channelB, false);
  } else if (bitsPerPixel == 1 || bitsPerPixel == 8) {
    if (palette) {
      ApplyToColours(reinterpret_cast<unsigned char*>(palette), MbmPaletteEntries(bitsPerPixel), MbmPaletteEntryBytes,
                     operation, channelA, channelB, true);
    } else if (operation == Invert) {
      InvertValues(*this);
    }
  }
}
