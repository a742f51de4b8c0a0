// MbmImage: construction, release and the MB container.
//
// MB header (12 bytes, little-endian, unaligned):
//   0  2  magic "MB"
//   2  4  width, signed, not negative
//   6  4  height, signed, not negative
//  10  1  kind: 0, 1 -> 1 bit (0 with a 2-entry palette); 2, 3 -> 8 bits (2 with a 256-entry
//         palette); 4 -> 24 bits; 5 -> 32 bits
//  11  1  compression, 0 always raw (MbmDecoders.cpp has the streams)
//  12     the stream, up to where its decoder has produced the last pixel
#include "image/MbmImage.h"

#include "image/MbmDecoders.h"
#include "image/MbmSizes.h"

MbmImage::MbmImage() : width(0), height(0), bitsPerPixel(0), palette(nullptr), pixels(nullptr) {}

MbmImage::~MbmImage() { Release(); }

void MbmImage::Release() {
  width = 0;
  height = 0;
  bitsPerPixel = 0;
  MbmFree(palette);
  palette = nullptr;
  MbmFree(pixels);
  pixels = nullptr;
}

MbmResult MbmImage::Load(const unsigned char* blob, size_t length) {
  if (!blob) return MbmNoInput;
  // A blob that is not ours leaves the image as it was: the caller may still be drawing it.
  if (length < 2 || blob[0] != 'M' || blob[1] != 'B') return MbmBadMagic;
  Release();
  const size_t headerSize = 12;
  if (length < headerSize) return MbmBadStream;

  int newWidth = MbmReadInt32(blob + 2);
  int newHeight = MbmReadInt32(blob + 6);
  if (newWidth < 0 || newHeight < 0) return MbmBadSize;
  int kind = blob[10];
  int compression = blob[11];
  int depth = MbmKindDepth(kind);
  if (depth == 0) return MbmBadKind;
  width = newWidth;
  height = newHeight;
  bitsPerPixel = depth;

  const unsigned char* stream = blob + headerSize;
  size_t streamLength = length - headerSize;
  MbmResult result;
  switch (depth) {
    case 1: result = DecodeMono(*this, stream, streamLength, kind, compression); break;
    case 8: result = DecodeIndexed(*this, stream, streamLength, kind, compression); break;
    case 24: result = DecodeRgb(*this, stream, streamLength, compression); break;
    default: result = DecodeArgb(*this, stream, streamLength, compression); break;
  }
  if (result != MbmOk) {
    Release();
    return result;
  }
  return MbmOk;
}
