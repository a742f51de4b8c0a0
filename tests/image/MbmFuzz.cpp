// libFuzzer: Load any bytes with any length, then export and recolour what loaded.
#include <stddef.h>
#include <stdint.h>

#include "image/MbmImage.h"

// Pictures that fit in 32 bits but need more than this are loaded for real by Load; here they
// would only trip the fuzzer's memory limit, so they are left out.
static bool TooLargeToTry(const uint8_t* blob, size_t size) {
  if (size < 12) return false;
  auto int32 = [&](int at) {
    return static_cast<int32_t>(blob[at] | blob[at + 1] << 8 | blob[at + 2] << 16 |
                                static_cast<uint32_t>(blob[at + 3]) << 24);
  };
  const long long width = int32(2), height = int32(6);
  if (width < 0 || height < 0 || blob[10] > 5) return false;
  static const int depths[] = {1, 1, 8, 8, 24, 32};
  const int depth = depths[blob[10]];
  const long long stride = depth == 1 ? (width + 7) / 8 : width * (depth / 8);
  const long long dibStride = (stride + 3) / 4 * 4;
  // What Load refuses untried costs nothing; what it would allocate beyond 16 MB is skipped.
  const long long header = depth == 1 ? 48 : depth == 8 ? 1064 : 40;
  if (dibStride > 0 && height > (0x7FFFFFFFLL - header) / dibStride) return false;
  return stride * height > (16LL << 20);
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
