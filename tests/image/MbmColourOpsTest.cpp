// MbmImage::ApplyColourOp on pixels, palettes and palette-less values.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"

namespace {

// Guard bytes after the pixels: a write one byte too far changes them, and one further leaves the
// block, where the sanitizers see it.
const Bytes kGuard = {0xA5, 0xA5, 0xA5, 0xA5};

// Puts a raw picture into image without going through Load. Release comes first because tests call
// this repeatedly on one image. The caller must pass as many pixel bytes as the size and depth
// need; nothing here checks that.
void Make(MbmImage& image, int width, int height, int depth, const Bytes& pixels, bool withPalette = false) {
  image.Release();
  image.width = width;
  image.height = height;
  image.bitsPerPixel = depth;
  image.pixels = static_cast<unsigned char*>(MbmAllocate(pixels.size() + kGuard.size()));
  if (!pixels.empty()) memcpy(image.pixels, pixels.data(), pixels.size());
  memcpy(image.pixels + pixels.size(), kGuard.data(), kGuard.size());
  if (withPalette) {
    const size_t entries = depth == 1 ? 2 : 256;
    image.palette = static_cast<MbmColour*>(MbmAllocate(entries * sizeof(MbmColour)));
    for (size_t i = 0; i < entries; ++i) {
      // Fields run transparency, red, green, blue. Entry 200 becomes {200, 200, 55, 100}, so a
      // mixed-up channel or entry shows in a comparison.
      MbmColour c = {static_cast<unsigned char>(i), static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                     static_cast<unsigned char>(i / 2)};
      image.palette[i] = c;
    }
  }
}

// Copies n bytes from the start of the pixels. After Make, n may run up to four bytes past them,
// which takes in the guard.
Bytes Pixels(const MbmImage& image, size_t n) { return Bytes(image.pixels, image.pixels + n); }

// One row of pixels before and after an operation. At 24 bits a pixel is red, green, blue; at 32
// bits transparency comes first. Channel numbers are the same at both depths: 0 transparency, 1
// red, 2 green, 3 blue. The operation is a plain int so that numbers without a name can be passed
// too.
struct PixelCase {
  const char* name;
  int depth;
  Bytes before;
  int operation, channelA, channelB;
  Bytes after;
};

TEST(ColourOp, OnPixels) {
  // The grey cases fix the rounding: pure red, green and blue give 76, 150 and 28, which add up to
  // 254, yet white gives 255. The fractions are therefore summed first and cut off once at the
  // end. An average also rounds down: 1 and 2 give 1.
  const PixelCase cases[] = {
      {"grey truncates", 24, {23, 23, 23}, Greyscale, 0, 0, {22, 22, 22}},
      {"grey of white", 24, {255, 255, 255}, Greyscale, 0, 0, {255, 255, 255}},
      {"grey of green", 24, {0, 255, 0}, Greyscale, 0, 0, {150, 150, 150}},
      {"grey of blue", 24, {0, 0, 255}, Greyscale, 0, 0, {28, 28, 28}},
      {"grey of red", 24, {255, 0, 0}, Greyscale, 0, 0, {76, 76, 76}},
      {"grey keeps transparency", 32, {77, 0, 255, 0}, Greyscale, 0, 0, {77, 150, 150, 150}},
      {"invert", 32, {10, 1, 2, 3}, Invert, 0, 0, {10, 254, 253, 252}},
      {"number 3 inverts", 32, {10, 1, 2, 3}, 3, 0, 0, {10, 254, 253, 252}},
      {"number 7 inverts", 32, {10, 1, 2, 3}, 7, 0, 0, {10, 254, 253, 252}},
      {"number -1 inverts", 32, {10, 1, 2, 3}, -1, 0, 0, {10, 254, 253, 252}},
      {"invert 24-bit, channels unread", 24, {0, 100, 255}, Invert, 0, 9, {255, 155, 0}},
      {"average", 32, {0, 1, 2, 3}, AverageChannels, 1, 2, {0, 1, 1, 3}},
      {"average with transparency", 32, {200, 1, 2, 255}, AverageChannels, 0, 3, {227, 1, 2, 227}},
      {"swap 24-bit red and blue", 24, {10, 20, 30}, SwapChannels, 1, 3, {30, 20, 10}},
      {"swap a channel with itself", 24, {10, 20, 30}, SwapChannels, 2, 2, {10, 20, 30}},
      {"swap 32-bit transparency and green", 32, {9, 10, 20, 30}, SwapChannels, 0, 2, {20, 10, 9, 30}},
      {"copy red to blue", 32, {9, 10, 20, 30}, CopyChannel, 1, 3, {9, 10, 20, 10}},
      {"copy transparency to green", 32, {9, 10, 20, 30}, CopyChannel, 0, 2, {9, 10, 9, 30}},
      {"copy 24-bit green to red", 24, {10, 20, 30}, CopyChannel, 2, 1, {20, 20, 30}},
      {"channel 0 of a 24-bit pixel names no byte", 24, {10, 20, 30}, SwapChannels, 0, 1, {10, 20, 30}},
      {"channel -1 names no byte", 32, {9, 10, 20, 30}, AverageChannels, -1, 1, {9, 10, 20, 30}},
      // One past the last colour byte is the next pixel's first byte, or past the last pixel.
      {"channel 4 names no byte", 32, {9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, CopyChannel, 1, 4,
       {9, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
      {"channel 4 is no source", 32, {9, 10, 20, 30, 40, 50, 60, 70}, CopyChannel, 4, 2,
       {9, 10, 20, 30, 40, 50, 60, 70}},
      {"channel 4 of a 24-bit pixel names no byte", 24, {10, 20, 30, 40, 50, 60, 70, 80, 90}, SwapChannels, 4, 1,
       {10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {"channel 4 of 24-bit pixels, averaged", 24, {10, 20, 30, 40, 50, 60}, AverageChannels, 3, 4,
       {10, 20, 30, 40, 50, 60}},
      {"every pixel is visited", 24, {1, 2, 3, 4, 5, 6}, SwapChannels, 1, 2, {2, 1, 3, 5, 4, 6}},
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    MbmImage image;
    // The width follows from the byte count: 12 bytes at 32 bits are 12 / 4 = 3 pixels in a single
    // row.
    Make(image, static_cast<int>(c.before.size()) / (c.depth / 8), 1, c.depth, c.before);
    image.ApplyColourOp(c.operation, c.channelA, c.channelB);
    Bytes after = c.after;
    // The guard joins the expected bytes, so one comparison covers both the result and a write
    // just past the last pixel.
    after.insert(after.end(), kGuard.begin(), kGuard.end());
    EXPECT_EQ(Pixels(image, after.size()), after) << "every pixel byte and the guard after them";
  }
}

// For indexed images the operation works on the palette and leaves the indices alone. Grey is
// weighted differently here than on pixels: pure green gives 178 instead of 150, and blue adds
// nothing. An entry has a transparency byte at either depth, so channel 0 is valid for both.
TEST(ColourOp, OnPaletteEntries) {
  struct Case {
    const char* name;
    MbmColour before;
    int operation, channelA, channelB;
    MbmColour after;
  } cases[] = {
      {"grey truncates", {5, 3, 3, 3}, Greyscale, 0, 0, {5, 2, 2, 2}},
      {"grey of green", {0, 0, 255, 0}, Greyscale, 0, 0, {0, 178, 178, 178}},
      {"grey ignores blue", {9, 0, 0, 255}, Greyscale, 0, 0, {9, 0, 0, 0}},
      {"grey of red", {0, 255, 0, 0}, Greyscale, 0, 0, {0, 76, 76, 76}},
      {"invert", {10, 1, 2, 3}, Invert, 0, 0, {10, 254, 253, 252}},
      {"number 3", {10, 1, 2, 3}, 3, 0, 0, {10, 254, 253, 252}},
      {"swap", {1, 2, 3, 4}, SwapChannels, 0, 3, {4, 2, 3, 1}},
      {"copy", {1, 2, 3, 4}, CopyChannel, 2, 0, {3, 2, 3, 4}},
      {"channel 5 names no byte", {1, 2, 3, 4}, CopyChannel, 2, 5, {1, 2, 3, 4}},
      // Past the last entry's blue: the next entry's transparency, or past the palette.
      {"channel 4 names no byte", {1, 2, 3, 4}, CopyChannel, 2, 4, {1, 2, 3, 4}},
      {"channel 4 is no source", {1, 2, 3, 4}, SwapChannels, 4, 1, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    for (int depth : {1, 8}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << depth << " bits");
      MbmImage image;
      // The depth doubles as the byte count: 8 pixels take 8 bytes at 8 bits and 1 byte at 1 bit.
      Make(image, 8, 1, depth, Bytes(depth, 0x5A), true);
      // The case sits in the last entry, where a channel number that is too high would reach
      // beyond the table instead of into another entry.
      const int last = depth == 1 ? 1 : 255;
      image.palette[last] = c.before;
      // Taken after the case's entry is stored, so it is the exact table the operation starts
      // from.
      const std::vector<MbmColour> before(image.palette, image.palette + last + 1);
      image.ApplyColourOp(c.operation, c.channelA, c.channelB);
      EXPECT_EQ(image.palette[last], c.after);
      // An operation that changes nothing leaves every byte of the palette as it was.
      if (c.after == c.before) EXPECT_EQ(std::vector<MbmColour>(image.palette, image.palette + last + 1), before);
      EXPECT_EQ(Pixels(image, static_cast<size_t>(depth)), Bytes(depth, 0x5A)) << "pixel bytes stay";
    }
  }
}

TEST(ColourOp, InvertChangesEveryPaletteEntryAndTwiceRestores) {
  MbmImage image;
  Make(image, 2, 1, 8, {1, 2}, true);
  // The table as raw bytes, four per entry: byte 4 * i is the transparency of entry i and byte 4 *
  // i + 1 its red.
  Bytes before(reinterpret_cast<unsigned char*>(image.palette), reinterpret_cast<unsigned char*>(image.palette + 256));
  image.ApplyColourOp(Invert, 0, 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(image.palette[i].red, 255 - before[4 * i + 1]) << i;
    ASSERT_EQ(image.palette[i].transparency, before[4 * i]) << i;
  }
  // 255 - (255 - v) is v again, so a second pass must give back the first table byte for byte.
  image.ApplyColourOp(Invert, 0, 0);
  EXPECT_EQ(Bytes(reinterpret_cast<unsigned char*>(image.palette), reinterpret_cast<unsigned char*>(image.palette + 256)),
            before);
  EXPECT_EQ(Pixels(image, 2), Bytes({1, 2}));
}

TEST(ColourOp, WithoutPaletteOnlyInvertActs) {
  MbmImage image;
  Make(image, 3, 1, 8, {0, 1, 255});
  // Number 3 inverts pixels and palettes in the tests above, but does nothing to values without a
  // palette; there only Invert itself counts. The int casts give the list one element type, which
  // the loop needs.
  for (int operation : {3, int(Greyscale), int(SwapChannels), int(AverageChannels), int(CopyChannel), 9}) {
    image.ApplyColourOp(operation, 1, 2);
    EXPECT_EQ(Pixels(image, 3), Bytes({0, 1, 255})) << operation;
  }
  image.ApplyColourOp(Invert, 0, 0);
  EXPECT_EQ(Pixels(image, 3), Bytes({255, 254, 0}));

  // 1 bit, 10 wide: the six padding bits of each row stay.
  Make(image, 10, 2, 1, {0x00, 0x00, 0xFF, 0xFF});
  image.ApplyColourOp(3, 0, 0);
  EXPECT_EQ(Pixels(image, 4), Bytes({0x00, 0x00, 0xFF, 0xFF}));
  image.ApplyColourOp(Invert, 0, 0);
  // Pixels 8 and 9 are the top two bits of a row's second byte, so only 0xC0 of it flips: 0x00
  // becomes 0xC0 and 0xFF becomes 0x3F.
  EXPECT_EQ(Pixels(image, 4), Bytes({0xFF, 0xC0, 0x00, 0x3F}));
  // Sixteen pixels fill both bytes, so there is no padding to spare and the last byte must flip
  // whole.
  Make(image, 16, 1, 1, {0x0F, 0xF0});
  image.ApplyColourOp(Invert, 0, 0);
  EXPECT_EQ(Pixels(image, 2), Bytes({0xF0, 0x0F}));
}

TEST(ColourOp, EmptyAndOtherDepthsAreLeftAlone) {
  MbmImage image;
  // An image without pixels must survive named and unnamed operations alike, and gain no buffer
  // from them.
  for (int operation = -1; operation <= 6; ++operation) image.ApplyColourOp(operation, 1, 2);
  EXPECT_EQ(image.pixels, nullptr);
  // Sixteen bits is neither an indexed depth nor one with whole-byte channels, so even Invert
  // leaves these bytes.
  Make(image, 2, 1, 16, {1, 2, 3, 4});
  for (int operation = -1; operation <= 6; ++operation) image.ApplyColourOp(operation, 1, 2);
  EXPECT_EQ(Pixels(image, 4), Bytes({1, 2, 3, 4}));
  // With width 0 the block holds just the guard, and the five rows have no bytes to visit.
  Make(image, 0, 5, 24, {});
  image.ApplyColourOp(Invert, 0, 0);
}

}  // namespace
