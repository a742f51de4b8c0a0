// Every kind in every compression it accepts: random pictures, with runs at and around each
// scheme's length limits, encode and load back exactly.
#include <gtest/gtest.h>
#include <string.h>

#include <random>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"
#include "tools/mbmtool/MbmEncoder.h"

namespace {

// Encodes random pictures with the tool's encoder, loads them back with MbmImage::Load and expects
// size, depth, pixels and palette to match. Generator makes the pixel runs, PackBits turns them
// into rows for the 1-bit kinds, and Fill puts them into an image, with a random palette where the
// kind has one. Generator avoids values that a scheme cannot code in so short a run; a second test
// feeds such values on purpose and expects a refusal. The last test checks the choice of the
// smallest compression. The table here gives bits per pixel by kind.
const int kDepths[] = {1, 1, 8, 8, 24, 32};

// Run lengths at and around every limit of every scheme.
const int kBoundaries[] = {1,   2,   3,   4,   5,   126, 127, 128, 129, 130, 131,   132,   254,   255,   256,
                           257, 258, 259, 260, 261, 262, 511, 512, 513, 65790, 65791, 65792, 65795, 65796, 65797};

struct Generator {
  std::mt19937 random;
  int kind, compression;

  int Length() {
    if (random() % 3 == 0) return 1 + static_cast<int>(random() % 40);
    // Lengths just past a scheme's longest run make the encoder split it without leaving a rest
    // too short to code: 260 pixels of 0xFF in scheme 2 cannot become 259 + 1, since its runs
    // start at 4.
    return kBoundaries[random() % (sizeof kBoundaries / sizeof kBoundaries[0])];
  }

  // A value of SIZE bytes, often one that a scheme can only code as a run.
  void Value(unsigned char* to, size_t size) {
    static const unsigned char indexed[] = {0x00, 0x01, 0x7E, 0x7F, 0x80, 0x81, 0xFD, 0xFE, 0xFF};
    if (size == 1) {
      to[0] = random() % 2 ? indexed[random() % sizeof indexed] : static_cast<unsigned char>(random());
      return;
    }
    for (size_t i = 0; i < size; ++i) to[i] = static_cast<unsigned char>(random() % 4 == 0 ? random() : 0x11 * i);
    // Half of the 32-bit values start like an escape: FF 00 marks a literal, FF 01 a long run, FF
    // 02 and FF 03 short runs.
    if (size == 4 && random() % 2) {
      to[0] = 0xFF;
      to[1] = static_cast<unsigned char>(random() % 4);
    }
  }

  // The shortest run in which the value can be coded (1 when a literal can code it).
  int MinimumRun(const unsigned char* value) const {
    if (kind == 2 && compression == 2 && value[0] == 0xFF) return 4;
    // Bytes from 0x80 up are run tokens in scheme 3, and 0x80 itself already means three pixels,
    // so such a value has no literal and no shorter run.
    if (kind == 2 && compression == 3 && value[0] >= 0x80) return 3;
    if (kind == 2 && compression == 4 && value[0] >= 0xFE) return 4;
    if (kind == 5 && compression == 2 && value[0] == 0xFF && value[1] != 0) return 2;
    return 1;
  }

  // Fills TOTAL pixels of SIZE bytes with runs; a cut-off run too short for its value becomes zeros.
  Bytes Pixels(long long total, size_t size) {
    Bytes pixels(static_cast<size_t>(total) * size, 0);
    long long at = 0;
    while (at < total) {
      unsigned char value[4];
      Value(value, size);
      long long n = Length();
      if (n > total - at) n = total - at;
      // This also catches short picks from Length, not only runs cut by the end: one lone 0xFF in
      // scheme 2 becomes 0x00, which can stand as a literal.
      if (n < MinimumRun(value)) memset(value, 0, size);
      for (long long i = 0; i < n; ++i) memcpy(&pixels[static_cast<size_t>((at + i) * size)], value, size);
      at += n;
    }
    return pixels;
  }
};

// Expects an image that holds nothing yet, because the pointers are overwritten without being
// released. Kinds other than 0 and 2 are left without a palette.
void Fill(MbmImage& image, int kind, int width, int height, const Bytes& pixels, Generator& g) {
  image.width = width;
  image.height = height;
  image.bitsPerPixel = kDepths[kind];
  image.pixels = static_cast<unsigned char*>(MbmAllocate(pixels.size() + 1));
  memcpy(image.pixels, pixels.data(), pixels.size());
  if (kind == 0 || kind == 2) {
    const int entries = kind == 0 ? 2 : 256;
    image.palette = static_cast<MbmColour*>(MbmAllocate(entries * sizeof(MbmColour)));
    // A palette that often ends in zero entries, which a counted block leaves out.
    const int listed = 1 + static_cast<int>(g.random() % entries);
    for (int i = 0; i < entries; ++i) {
      MbmColour c = {0, 0, 0, 0};
      if (i < listed) {
        c = {static_cast<unsigned char>(g.random()), static_cast<unsigned char>(g.random()),
             static_cast<unsigned char>(g.random()), static_cast<unsigned char>(g.random())};
      }
      image.palette[i] = c;
    }
  }
}

// 1-bit rows packed from a bit picture; padding bits random for the raw form, zero for the runs.
Bytes PackBits(const Bytes& bits, int width, int height, bool randomPadding, Generator& g) {
  const int stride = (width + 7) / 8;
  Bytes rows(static_cast<size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels delivers whole bytes, of which only the lowest bit counts here. The leftmost pixel
      // is the top bit: x = 9 sets 0x40 in the row's second byte.
      if (bits[static_cast<size_t>(y) * width + x] & 1) rows[y * stride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    }
    if (randomPadding && width % 8) {
      // The mask spares the pixels: at width 9 it is 0x7F, the seven bits after the ninth pixel. A
      // width that fills its last byte must skip this, since the mask would then be 0xFF.
      rows[y * stride + stride - 1] |= static_cast<unsigned char>(g.random() & (0xFF >> (width % 8)));
    }
  }
  return rows;
}

TEST(MbmRoundTrip, EveryKindAndCompression) {
  const int widths[] = {1, 7, 8, 9, 16, 31, 290, 1024};
  for (int kind = 0; kind <= 5; ++kind) {
    for (int compression = 0; compression <= MbmLastCompression(kind); ++compression) {
      for (int width : widths) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", compression " << compression << ", width " << width);
        // The seed depends only on the case, so a failure comes back on the next run.
        Generator g{std::mt19937(static_cast<unsigned>(kind * 1000 + compression * 100 + width)), kind, compression};
        // Gives more than 150,000 pixels at each width, so that even two of the longest runs,
        // 65,797 each, fit. Width 290 gets between 518 and 863 rows.
        const int height = static_cast<int>(1 + (150000 + g.random() % 100000) / static_cast<unsigned>(width));
        const long long total = static_cast<long long>(width) * height;
        const size_t size = kDepths[kind] <= 8 ? 1 : static_cast<size_t>(kDepths[kind]) / 8;
        Bytes pixels = g.Pixels(total, size);
        // Raw rows keep their padding bits, while decoded runs leave them zero, so random padding
        // could only come back equal in compression 0.
        if (kind <= 1) pixels = PackBits(pixels, width, height, compression == 0, g);

        MbmImage source;
        Fill(source, kind, width, height, pixels, g);
        Bytes blob;
        ASSERT_EQ(EncodeMbm(source, kind, compression, blob), EncodeOk);
        MbmImage loaded;
        ASSERT_EQ(loaded.Load(blob.data(), blob.size()), MbmOk);
        EXPECT_EQ(loaded.width, width);
        EXPECT_EQ(loaded.height, height);
        EXPECT_EQ(loaded.bitsPerPixel, kDepths[kind]);
        ASSERT_EQ(Bytes(loaded.pixels, loaded.pixels + pixels.size()), pixels);
        ASSERT_EQ(loaded.palette != nullptr, source.palette != nullptr);
        if (source.palette) {
          const size_t bytes = (kind == 0 ? 2 : 256) * sizeof(MbmColour);
          EXPECT_EQ(memcmp(loaded.palette, source.palette, bytes), 0);
        }
        // The stream ends with its last token: any shorter blob is refused.
        EXPECT_EQ(loaded.Load(blob.data(), blob.size() - 1), MbmBadStream);
      }
    }
  }
}

// The position reported is a pixel index, not a byte offset: the 32-bit value FF 05 01 02 starts
// at byte 4 and is pixel 1. In the scheme 4 row the four 0xFE pass as a run, and the lone 0xFF at
// index 4 is refused.
TEST(MbmEncoder, RefusesValuesThatOnlyRunsCanCodeInShortRuns) {
  struct Case {
    int kind, compression;
    Bytes pixels;
    long long bad;
  } cases[] = {
      {2, 2, {0, 0xFF, 0xFF, 0xFF, 0}, 1},
      {2, 3, {0x7F, 0x80, 0x80, 1}, 1},
      {2, 4, {0xFE, 0xFE, 0xFE, 0xFE, 0xFF}, 4},
      {5, 2, {0, 0, 0, 0, 0xFF, 0x05, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    Generator g{std::mt19937(1), c.kind, c.compression};
    MbmImage image;
    const int size = c.kind == 5 ? 4 : 1;
    Fill(image, c.kind, static_cast<int>(c.pixels.size()) / size, 1, c.pixels, g);
    Bytes blob;
    long long bad = -1;
    EXPECT_EQ(EncodeMbm(image, c.kind, c.compression, blob, &bad), EncodeUnrepresentable);
    EXPECT_EQ(bad, c.bad);
    int chosen = -1;
    // The search for the smallest has to pass over the compression that just refused and settle on
    // another, instead of failing with it.
    EXPECT_EQ(EncodeMbmSmallest(image, c.kind, blob, &chosen), EncodeOk);
    EXPECT_NE(chosen, c.compression);
  }
}

TEST(MbmEncoder, SmallestPicksTheShortestBlob) {
  Generator g{std::mt19937(2), 2, 0};
  MbmImage image;
  Fill(image, 2, 290, 131, Bytes(290 * 131, 3), g);
  Bytes smallest;
  int chosen = -1;
  ASSERT_EQ(EncodeMbmSmallest(image, 2, smallest, &chosen), EncodeOk);
  for (int c = 0; c <= 4; ++c) {
    Bytes blob;
    ASSERT_EQ(EncodeMbm(image, 2, c, blob), EncodeOk);
    EXPECT_LE(smallest.size(), blob.size()) << c;
  }
  // Scheme 1 needs 149 runs of up to 256 pixels, or 298 bytes, while scheme 4 takes the whole
  // picture in one four-byte token.
  EXPECT_EQ(chosen, 4) << "one run of 37,990 pixels is shortest in scheme 4";
  Bytes blob;
  EXPECT_EQ(EncodeMbm(image, 2, 5, blob), EncodeBadCompression);
  EXPECT_EQ(EncodeMbm(image, 3, 0, blob), EncodeWrongKind);
}

}  // namespace
