// libFuzzer: Load any bytes with any length, then export and recolour what loaded.
#include <stddef.h>
#include <stdint.h>

#include "image/MbmImage.h"
#include "image/MbmSizes.h"

// Pictures that fit in 32 bits but need more than this are loaded for real by Load; here they
// would only trip the fuzzer's memory limit, so they are left out.
static bool TooLargeToTry(const uint8_t* blob, size_t size) {
  MbmHeader header;
  if (!MbmReadHeader(blob, size, &header)) return false;
  const int width = header.width, height = header.height, depth = MbmKindDepth(header.kind);
  if (width < 0 || height < 0 || depth == 0) return false;
  // What Load refuses untried costs nothing; what it would allocate beyond 16 MB is skipped.
  if (MbmPackedDibBytes(width, height, depth) < 0) return false;
  return MbmPixelBytes(width, height, depth) > (16 << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the colour operation, a channel pair and keepAlpha; the rest is the blob.
  if (size < 1) return 0;
  const uint8_t* blob = data + 1;
  const size_t length = size - 1;
  if (TooLargeToTry(blob, length)) return 0;
  const int op = data[0] & 7, channelA = (data[0] >> 3) & 3, channelB = (data[0] >> 5) - 1;
  MbmImage image;
  if (image.Load(blob, length) != MbmOk) return 0;
  unsigned char* dib = image.BuildPackedDib(0x00C0A080, (data[0] & 1) != 0);
  if (dib) {
    volatile unsigned char last = dib[image.PackedDibSize() - 1];
    (void)last;
    MbmFree(dib);
  }
  image.ApplyColourOp(op, channelA, channelB);
  image.ApplyColourOp(Invert, 0, 0);
  return 0;
}
