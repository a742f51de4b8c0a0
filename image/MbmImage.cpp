// MbmImage: construction, release and the MB container (image/MbmFormat.h).
#include "image/MbmImage.h"

#include "image/MbmDecoders.h"
#include "image/MbmSizes.h"

MbmImage::MbmImage() : width(0), height(0), bitsPerPixel(0), palette(nullptr), pixels(nullptr) {}

MbmImage::~MbmImage() { Release(); }

// Nulling both pointers makes a second call harmless, which matters because Load calls this before
// and after a failed decode and the destructor calls it again.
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
  if (!MbmHasMagic(blob, length)) return MbmBadMagic;
  // From here on a failure leaves the image empty, even one in the header.
  Release();
  MbmHeader header;
  if (!MbmReadHeader(blob, length, &header)) return MbmBadStream;

  if (header.width < 0 || header.height < 0) return MbmBadSize;
  const int kind = header.kind, compression = header.compression;
  int depth = MbmKindDepth(kind);
  if (depth == 0) return MbmBadKind;
  // Compression comes from one unsigned byte, so only the upper bound needs a test.
  if (compression > MbmLastCompression(kind)) return MbmBadCompression;
  // Set before decoding, since the decoders size their buffers from these fields.
  width = header.width;
  height = header.height;
  bitsPerPixel = depth;

  const unsigned char* stream = blob + MbmHeaderSize;
  // Cannot wrap: MbmReadHeader has refused a shorter blob.
  size_t streamLength = length - MbmHeaderSize;
  MbmResult result;
  switch (depth) {
    case 1: result = DecodeMono(*this, stream, streamLength, kind, compression); break;
    case 8: result = DecodeIndexed(*this, stream, streamLength, kind, compression); break;
    case 24: result = DecodeRgb(*this, stream, streamLength, compression); break;
    default: result = DecodeArgb(*this, stream, streamLength, compression); break;
  }
  if (result != MbmOk) {
    // The decoder may have left buffers allocated and half filled.
    Release();
    return result;
  }
  return MbmOk;
}
