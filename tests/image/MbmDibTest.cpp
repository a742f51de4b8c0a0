// The packed DIB: its size, header, colour tables, compositing and row order.
#include <gtest/gtest.h>
#include <string.h>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"

namespace {

// An image made in place, with buffers from the library's own heap.
void Make(MbmImage& image, int width, int height, int depth, bool withPalette, const Bytes& pixels = {}) {
  image.Release();
  image.width = width;
  image.height = height;
  image.bitsPerPixel = depth;
  // Image rows are packed to whole bytes, not to four as in the DIB: 10 pixels of 1 bit take 2
  // bytes.
  const size_t stride = depth == 1 ? static_cast<size_t>((width + 7) / 8) : static_cast<size_t>(width) * depth / 8;
  const size_t bytes = stride * static_cast<size_t>(height);
  // The extra byte keeps the request above zero when the width or height is 0.
  image.pixels = static_cast<unsigned char*>(MbmAllocate(bytes + 1));
  memset(image.pixels, 0, bytes);
  // Copies the computed size, not the vector's, so a non-empty pixels must hold at least stride *
  // height bytes.
  if (!pixels.empty()) memcpy(image.pixels, pixels.data(), bytes);
  if (withPalette) {
    const size_t entries = depth == 1 ? 2 : 256;
    image.palette = static_cast<MbmColour*>(MbmAllocate(entries * sizeof(MbmColour)));
    // All zeroes means opaque black, since transparency 0 is opaque.
    memset(image.palette, 0, entries * sizeof(MbmColour));
  }
}

// Owns a block returned by BuildPackedDib and frees it at the end of the scope. Each pointer
// belongs in one Block only, because every destructor frees what it holds. The readers take byte
// offsets from the start of the DIB and check no bounds.
struct Block {
  unsigned char* bytes;
  explicit Block(unsigned char* b) : bytes(b) {}
  ~Block() { MbmFree(bytes); }
  int Int(int at) const { int v; memcpy(&v, bytes + at, 4); return v; }
  // Puts a 16-bit field together low byte first, as the header stores its plane and bit counts.
  int Short(int at) const { return bytes[at] | bytes[at + 1] << 8; }
  Bytes At(int at, int n) const { return Bytes(bytes + at, bytes + at + n); }
};

const COLORREF kGrey = RGB(192, 192, 192);

TEST(ReverseQuads, ReversesEachGroupOfFour) {
  unsigned char bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The count is in groups of four, so 2 covers eight bytes and the ninth must stay. Zero and
  // negative counts do nothing.
  ReverseQuads(bytes, 2);
  EXPECT_EQ(Bytes(bytes, bytes + 9), Bytes({4, 3, 2, 1, 8, 7, 6, 5, 9}));
  ReverseQuads(bytes, 0);
  ReverseQuads(bytes, -3);
  EXPECT_EQ(Bytes(bytes, bytes + 9), Bytes({4, 3, 2, 1, 8, 7, 6, 5, 9}));
}

TEST(PackedDib, SizeIsHeaderTableAndPaddedRows) {
  // 10 x 3 at 1 bit is 40 + 8 + 3 * 4 = 60; 5 x 2 at 24 bits is 40 + 2 * 16 = 72, as 15 bytes pad
  // to 16. 33 pixels of 1 bit need 5 bytes and so 8. A zero side leaves the header and table. The
  // table counts even though these images have no palette.
  struct Case {
    int width, height, depth, size;
  } cases[] = {
      {10, 3, 1, 60}, {290, 131, 8, 1064 + 131 * 292}, {5, 2, 24, 72}, {3, 3, 32, 76},
      {32, 1, 1, 52}, {4, 0, 24, 40},                  {0, 5, 8, 1064}, {33, 2, 1, 48 + 2 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
    MbmImage image;
    Make(image, c.width, c.height, c.depth, false);
    EXPECT_EQ(image.PackedDibSize(), c.size);
  }
}

TEST(PackedDib, HeaderFieldsAndZeroes) {
  const int depths[] = {1, 8, 24, 32};
  for (int depth : depths) {
    SCOPED_TRACE(depth);
    MbmImage image;
    Make(image, 7, 3, depth, false);
    Block dib(image.BuildPackedDib(kGrey, false));
    ASSERT_NE(dib.bytes, nullptr);
    EXPECT_EQ(dib.Int(0), 40);
    EXPECT_EQ(dib.Int(4), 7);
    // The height is positive, which in a DIB means that the bottom row comes first.
    EXPECT_EQ(dib.Int(8), 3);
    EXPECT_EQ(dib.Short(12), 1);
    EXPECT_EQ(dib.Short(14), depth);
    EXPECT_EQ(dib.At(16, 24), Repeat(24, 0)) << "compression BI_RGB and the rest of the header zero";
  }
}

TEST(PackedDib, CompositesPaletteEntriesOverTheBackground) {
  // Each channel is (colour * (255 - t) + background * t) / 255, rounded down. For t = 0x48 = 72
  // over 236 that is 16992 / 255 = 66.6, so 66. At 255 just the background remains, at 0 just the
  // entry. The last case shows that the top byte of the background is ignored.
  struct Case {
    MbmColour entry;
    COLORREF background;
    Bytes quad;  // blue, green, red, 0
  } cases[] = {
      {{0x48, 0, 0, 0}, RGB(192, 192, 192), {54, 54, 54, 0}},
      {{0x48, 0, 0, 0}, RGB(236, 233, 216), {60, 65, 66, 0}},
      {{255, 1, 2, 3}, RGB(236, 233, 216), {216, 233, 236, 0}},
      {{0, 1, 2, 3}, RGB(236, 233, 216), {3, 2, 1, 0}},
      {{128, 255, 255, 255}, 0xFF000000, {127, 127, 127, 0}},
  };
  for (const Case& c : cases) {
    for (int depth : {1, 8}) {
      MbmImage image;
      Make(image, 1, 1, depth, true);
      // The last entry is the one under test; the others stay opaque black, which the check on
      // entry 0 relies on.
      image.palette[depth == 1 ? 1 : 255] = c.entry;
      Block dib(image.BuildPackedDib(c.background, false));
      ASSERT_NE(dib.bytes, nullptr);
      EXPECT_EQ(dib.At(depth == 1 ? 44 : 40 + 4 * 255, 4), c.quad);
      EXPECT_EQ(dib.At(40, 4), Bytes({0, 0, 0, 0})) << "an opaque black entry";
      EXPECT_EQ(image.palette[depth == 1 ? 1 : 255], c.entry) << "the image is not changed";
    }
  }
}

TEST(PackedDib, TablesWithoutPaletteRunFromTheComplementToTheBackground) {
  MbmImage image;
  Make(image, 1, 1, 8, false);
  Block ramp(image.BuildPackedDib(kGrey, false));
  EXPECT_EQ(ramp.At(40, 4), Bytes({63, 63, 63, 0}));
  // The ramp goes from 255 - 192 = 63 up to 192. Entry 128 is 63 + 129 * 128 / 255 = 127.75, cut
  // to 127.
  EXPECT_EQ(ramp.At(40 + 4 * 128, 4), Bytes({127, 127, 127, 0}));
  EXPECT_EQ(ramp.At(40 + 4 * 255, 4), Bytes({192, 192, 192, 0}));
  // The complement of white is black, so here entry i is simply grey i.
  Block white(image.BuildPackedDib(RGB(255, 255, 255), false));
  Block coloured(image.BuildPackedDib(RGB(10, 100, 250), false));
  for (int i = 0; i < 256; ++i) {
    unsigned char v = static_cast<unsigned char>(i);
    ASSERT_EQ(white.At(40 + 4 * i, 4), Bytes({v, v, v, 0})) << i;
  }
  // The complement of (10, 100, 250) is (245, 155, 5), stored blue first. Each channel runs its
  // own way: red falls while blue rises.
  EXPECT_EQ(coloured.At(40, 4), Bytes({5, 155, 245, 0}));
  EXPECT_EQ(coloured.At(40 + 4 * 255, 4), Bytes({250, 100, 10, 0}));

  Make(image, 1, 1, 1, false);
  Block mono(image.BuildPackedDib(kGrey, false));
  // With two entries only the ends of the ramp remain.
  EXPECT_EQ(mono.At(40, 8), Bytes({63, 63, 63, 0, 192, 192, 192, 0}));
  Block monoColoured(image.BuildPackedDib(RGB(10, 100, 250), false));
  EXPECT_EQ(monoColoured.At(40, 8), Bytes({5, 155, 245, 0, 250, 100, 10, 0}));
}

TEST(PackedDib, PixelBytesPerDepth) {
  MbmImage image;
  Make(image, 1, 1, 24, false, {10, 20, 30});
  Block rgb(image.BuildPackedDib(kGrey, true));
  EXPECT_EQ(rgb.At(40, 4), Bytes({30, 20, 10, 0}));

  Make(image, 1, 1, 32, false, {64, 10, 20, 30});
  Block kept(image.BuildPackedDib(kGrey, true));
  // With the flag set, the colours are copied without compositing and the fourth byte becomes 255
  // - 64 = 191. That is why the white background below gives the same bytes.
  EXPECT_EQ(kept.At(40, 4), Bytes({30, 20, 10, 191}));
  Block keptOverWhite(image.BuildPackedDib(RGB(255, 255, 255), true));
  EXPECT_EQ(keptOverWhite.At(40, 4), Bytes({30, 20, 10, 191}));
  Block overBlack(image.BuildPackedDib(RGB(0, 0, 0), false));
  // Without the flag the pixel is composited: over black, 30 * 191 / 255 = 22.5 gives 22, and the
  // fourth byte is 0.
  EXPECT_EQ(overBlack.At(40, 4), Bytes({22, 14, 7, 0}));
  EXPECT_EQ(image.pixels[0], 64) << "the image is not changed";

  // One opaque and one fully transparent pixel: the first keeps its colour, the second becomes the
  // background.
  Make(image, 2, 1, 32, false, {0, 1, 2, 3, 255, 1, 2, 3});
  Block opaqueAndClear(image.BuildPackedDib(RGB(9, 8, 7), false));
  EXPECT_EQ(opaqueAndClear.At(40, 8), Bytes({3, 2, 1, 0, 7, 8, 9, 0}));
}

TEST(PackedDib, RowsAreFlippedAndPaddedWithZeroes) {
  MbmImage image;
  // 1 bit, 10 wide: two image bytes per row, four in the DIB.
  Make(image, 10, 3, 1, false, {0xFF, 0xFF, 0x12, 0x34, 0xAB, 0xCD});
  Block mono(image.BuildPackedDib(kGrey, false));
  // Whole bytes are copied, so the six unused bits of a row keep their values; only the two bytes
  // added to reach four are zero.
  EXPECT_EQ(mono.At(48, 12), Bytes({0xAB, 0xCD, 0, 0, 0x12, 0x34, 0, 0, 0xFF, 0xFF, 0, 0}));

  Make(image, 3, 2, 8, true, {1, 2, 3, 4, 5, 6});
  Block indexed(image.BuildPackedDib(kGrey, false));
  EXPECT_EQ(indexed.At(1064, 8), Bytes({4, 5, 6, 0, 1, 2, 3, 0}));

  Make(image, 2, 2, 24, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  Block rgb(image.BuildPackedDib(kGrey, false));
  // Both reorderings at once: the last row comes first, and within a pixel red and blue change
  // places.
  EXPECT_EQ(rgb.At(40, 16), Bytes({9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));

  Make(image, 1, 2, 32, false, {0, 1, 2, 3, 0, 4, 5, 6});
  Block argb(image.BuildPackedDib(kGrey, false));
  EXPECT_EQ(argb.At(40, 8), Bytes({6, 5, 4, 0, 3, 2, 1, 0}));
}

TEST(PackedDib, EmptyImagesGetNoBlockAndZeroHeightOnlyTheHeader) {
  MbmImage image;
  EXPECT_EQ(image.BuildPackedDib(kGrey, false), nullptr);
  // A depth that the DIB does not support gives no block even though the image has pixels.
  Make(image, 4, 4, 16, false);
  EXPECT_EQ(image.BuildPackedDib(kGrey, false), nullptr);
  const struct {
    int depth, size;
  } cases[] = {{1, 48}, {8, 1064}, {24, 40}, {32, 40}};
  for (const auto& c : cases) {
    // No rows is still a valid picture: the result is a header with height 0 and, up to 8 bits,
    // its table.
    Make(image, 5, 0, c.depth, false);
    ASSERT_EQ(image.PackedDibSize(), c.size);
    Block dib(image.BuildPackedDib(kGrey, false));
    ASSERT_NE(dib.bytes, nullptr);
    EXPECT_EQ(dib.Int(8), 0);
  }
}

TEST(PackedDib, TheLogoShapedBlobConvertsWithItsPalette) {
  // 290 x 131, kind 2, compression 3, the logo's 11 transparencies: one row of each index, the rest 10.
  const unsigned char levels[11] = {0x00, 0x48, 0x4A, 0x73, 0x74, 0x9C, 0xBD, 0xBF, 0xDE, 0xDF, 0xFF};
  // The packed palette starts with its entry count, 11, followed by four bytes per entry.
  Bytes palette = {11, 0};
  for (unsigned char t : levels) palette.insert(palette.end(), {t, 0, 0, 0});
  Bytes stream;
  for (int row = 0; row < 131; ++row) {
    const unsigned char v = static_cast<unsigned char>(row < 11 ? row : 10);
    // In both run bytes used here the length is the value less 125: 0xFF gives 130 and 0x9B, which
    // is 155, gives 30.
    stream.insert(stream.end(), {0xFF, v, 0xFF, v, 0x9B, v});  // 130 + 130 + 30 pixels
  }
  MbmImage image;
  // The temporary blob lives until the end of this statement, so its data pointer holds for the
  // whole Load call. The 12 is the blob's header in front of the two parts.
  ASSERT_EQ(image.Load(MakeBlob(290, 131, 2, 3, {palette, stream}).data(), 12 + palette.size() + stream.size()), MbmOk);
  ASSERT_EQ(image.bitsPerPixel, 8);
  const MbmColour black = {0, 0, 0, 0};
  EXPECT_EQ(image.palette[0], black);
  Block dib(image.BuildPackedDib(RGB(236, 233, 216), false));
  ASSERT_NE(dib.bytes, nullptr);
  // Entry 1 has transparency 0x48 over black, so it gets 72 / 255 of the background. Entry 10 is
  // fully transparent and shows the background itself.
  EXPECT_EQ(dib.At(40 + 4, 4), Bytes({60, 65, 66, 0}));
  EXPECT_EQ(dib.At(40 + 40, 4), Bytes({216, 233, 236, 0}));
  EXPECT_EQ(dib.bytes[1064 + 130 * 292], 0) << "the top row is the last DIB row";
  // Picture row 1 is DIB row 129, and byte 289 is its last pixel, so the three runs filled the row
  // exactly.
  EXPECT_EQ(dib.bytes[1064 + 129 * 292 + 289], 1);
  EXPECT_EQ(dib.At(1064 + 290, 2), Bytes({0, 0}));
}

}  // namespace
