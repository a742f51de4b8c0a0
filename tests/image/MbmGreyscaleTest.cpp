// The grey of every 24-bit colour and of every red and green of a palette entry, against checksums
// computed independently in IEEE double arithmetic: sum over colours of grey x (position + 1), red
// outermost. A processor that kept more precision would land on the other side of some integers:
// built into the native image tests and into the Wine DIB section tests, whose x87 unit computes
// in extended precision.
#include <gtest/gtest.h>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"

namespace {

TEST(ColourOp, GreyMatchesDoubleArithmeticForEveryColour) {
  MbmImage image;
  image.width = 4096;
  image.height = 4096;
  image.bitsPerPixel = 24;
  image.pixels = static_cast<unsigned char*>(MbmAllocate(3u << 24));
  ASSERT_NE(image.pixels, nullptr);
  for (unsigned i = 0; i < 1u << 24; ++i) {
    image.pixels[3 * i] = static_cast<unsigned char>(i >> 16);
    image.pixels[3 * i + 1] = static_cast<unsigned char>(i >> 8);
    image.pixels[3 * i + 2] = static_cast<unsigned char>(i);
  }
  image.ApplyColourOp(Greyscale, 0, 0);
  unsigned long long sum = 0;
  for (unsigned i = 0; i < 1u << 24; ++i) {
    ASSERT_TRUE(image.pixels[3 * i] == image.pixels[3 * i + 1] && image.pixels[3 * i] == image.pixels[3 * i + 2]);
    sum += image.pixels[3 * i] * (i + 1ull);
  }
  EXPECT_EQ(sum, 19689489127707019ull);
  image.Release();

  unsigned long long paletteSum = 0;
  for (int red = 0; red < 256; ++red) {
    Bytes palette;
    for (int green = 0; green < 256; ++green)
      palette.insert(palette.end(), {0, static_cast<unsigned char>(red), static_cast<unsigned char>(green), 0});
    Bytes blob = MakeBlob(1, 1, 2, 0, {palette, {0}});
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    image.ApplyColourOp(Greyscale, 0, 0);
    for (int green = 0; green < 256; ++green) paletteSum += image.palette[green].red * (red * 256ull + green + 1);
  }
  EXPECT_EQ(paletteSum, 300547878255ull);
}

}  // namespace
