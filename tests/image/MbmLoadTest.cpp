// MbmImage::Load, the container and the four decoders, from the MB format's example blobs.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "image/MbmImage.h"
#include "image/MbmSizes.h"
#include "tests/image/MbmTestBlobs.h"

namespace {

// Checks MbmImage::Load against MB blobs written out token by token, with the pixels each must
// give. DecodedCases feeds two tests: one loads each blob whole, the other loads its prefixes. The
// rest cover palette counts, overlong runs, the order of the error codes, what a failed load
// leaves in an image, and sizes at the 32-bit limit. Loads go through LoadExact except where the
// pointer or the length is itself under test. The image gives no buffer length here, so callers of
// PixelsOf pass the expected byte count.
Bytes PixelsOf(const MbmImage& image, size_t bytes) { return Bytes(image.pixels, image.pixels + bytes); }

void ExpectEmpty(const MbmImage& image) {
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 0);
  EXPECT_EQ(image.bitsPerPixel, 0);
  EXPECT_EQ(image.palette, nullptr);
  EXPECT_EQ(image.pixels, nullptr);
}

// Loads from a heap copy of exactly the blob's bytes, so that any read past the end is caught.
MbmResult LoadExact(MbmImage& image, const Bytes& blob) {
  Bytes copy(blob);
  // An empty vector's data() may be null, and Load treats null as a case of its own (MbmNoInput),
  // so an empty blob goes in as a non-null pointer with length 0. The copy dies on return, so the
  // image cannot lean on these bytes afterwards.
  return image.Load(copy.empty() ? reinterpret_cast<const unsigned char*>("") : copy.data(), copy.size());
}

struct Decoded {
  const char* name;
  Bytes blob;
  int bitsPerPixel;
  bool hasPalette;
  Bytes pixels;
};

// The first byte is transparency, so 0 means opaque. The blobs store the same four bytes in the
// same order.
const MbmColour kOpaqueRed = {0, 255, 0, 0};

// In a 1-bit run the low bit is the colour and the rest the length less one: 0x13 (19) is ten
// ones, 0x12 ten zeros. Scheme 1 also stores the length less one, so 0x2B is 44. Scheme 2 adds 4
// to the byte after FF, scheme 3 adds 3 to the low seven bits (0x81 is four), and the long run of
// scheme 4 adds 260, so 0x28 gives 300. In the 32-bit escapes, FF 01 adds 256 to a 16-bit length.
std::vector<Decoded> DecodedCases() {
  return {
      {"kind 1 runs: ones then zeros, padded", MakeBlob(10, 2, 1, 1, {{0x13, 0x12}}), 1, false, {0xFF, 0xC0, 0, 0}},
      {"kind 1 runs: zeros past the end", MakeBlob(4, 1, 1, 1, {{0xFE}}), 1, false, {0x00}},
      {"kind 1 runs: ones across rows", MakeBlob(3, 3, 1, 1, {{0x02, 0x07, 0x00, 0x03}}), 1, false,
       {0x20, 0xE0, 0x60}},
      {"kind 0 raw keeps padding bits", MakeBlob(9, 2, 0, 0, {Repeat(8, 0x11), {0xAA, 0x80, 0x55, 0x00}}), 1, true,
       {0xAA, 0x80, 0x55, 0x00}},
      {"kind 0 runs of 128", MakeBlob(130, 1, 0, 1, {Repeat(8, 0), {0xFF, 0x03}}), 1, true,
       [] { Bytes p(16, 0xFF); p.push_back(0xC0); return p; }()},
      {"kind 2 scheme 4 long run", MakeBlob(300, 1, 2, 4, {{0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFE, 0x28, 0x00, 0x00}}),
       8, true, Repeat(300, 0)},
      {"kind 2 scheme 3, final byte unread", MakeBlob(5, 1, 2, 3, {{0x02, 0x00}, Repeat(8, 0), {0x81, 0x01, 0x05, 0x00}}),
       8, true, {1, 1, 1, 1, 5}},
      {"kind 2 scheme 2: FE literal, FF run", MakeBlob(6, 1, 2, 2, {{0x01, 0x00}, Repeat(4, 0), {0xFE, 0xFF, 0x00, 0x05, 0x00}}),
       8, true, {0xFE, 5, 5, 5, 5, 0}},
      {"kind 2 scheme 1", MakeBlob(300, 1, 2, 1, {{0x01, 0x00}, Repeat(4, 0), {0xFF, 0x07, 0x2B, 0x08}}), 8, true,
       [] { Bytes p(256, 7); p.insert(p.end(), 44, 8); return p; }()},
      {"kind 2 raw", MakeBlob(3, 1, 2, 0, {Repeat(1024, 0x33), {9, 8, 7}}), 8, true, {9, 8, 7}},
      {"kind 3 raw skips 1024 bytes", MakeBlob(2, 1, 3, 0, {Repeat(1024, 0xEE), {0x07, 0x09}}), 8, false, {7, 9}},
      {"kind 3 scheme 1", MakeBlob(2, 1, 3, 1, {{0x01, 0x07}}), 8, false, {7, 7}},
      {"kind 4 runs", MakeBlob(2, 1, 4, 1, {{0x01, 0x10, 0x20, 0x30}}), 24, false, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30}},
      {"kind 4 raw", MakeBlob(1, 2, 4, 0, {{1, 2, 3, 4, 5, 6}}), 24, false, {1, 2, 3, 4, 5, 6}},
      {"kind 5 raw", MakeBlob(2, 1, 5, 0, {{1, 2, 3, 4, 5, 6, 7, 8}}), 32, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"kind 5 runs", MakeBlob(3, 1, 5, 1, {{0x02, 9, 8, 7, 6}}), 32, false, {9, 8, 7, 6, 9, 8, 7, 6, 9, 8, 7, 6}},
      {"kind 5 escapes: FF 00 literal, short run",
       MakeBlob(3, 1, 5, 2, {{0xFF, 0x00, 0x11, 0x22, 0xFF, 0x02, 0x33, 0x44, 0x55, 0x66}}), 32, false,
       {0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x33, 0x44, 0x55, 0x66}},
      {"kind 5 escapes: long run", MakeBlob(256, 1, 5, 2, {{0xFF, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}}), 32, false,
       [] { Bytes p; for (int i = 0; i < 256; ++i) p.insert(p.end(), {1, 2, 3, 4}); return p; }()},
  };
}

TEST(MbmLoad, DecodesTheFormatsExamples) {
  for (const Decoded& c : DecodedCases()) {
    SCOPED_TRACE(c.name);
    MbmImage image;
    // ASSERT, not EXPECT: after a failed load the comparison below would read through a null
    // pointer.
    ASSERT_EQ(LoadExact(image, c.blob), MbmOk);
    EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(image.palette != nullptr, c.hasPalette);
    EXPECT_EQ(PixelsOf(image, c.pixels.size()), c.pixels);
  }
}

// Every prefix of a good blob either loads the same picture (when only unread bytes are cut) or is
// refused as a cut stream; nothing past the given length is read (AddressSanitizer watches).
TEST(MbmLoad, EveryShortenedBlobIsABadStream) {
  for (const Decoded& c : DecodedCases()) {
    SCOPED_TRACE(c.name);
    // Once one prefix loads, each longer one must load too. The scheme 3 blob has 26 bytes and its
    // last is not needed, so its 25-byte prefix loads and the shorter ones are refused.
    bool loaded = false;
    // Starts at 2 because a single byte is not a complete magic and would give MbmBadMagic
    // instead. The full length is left to the test above.
    for (size_t n = 2; n < c.blob.size(); ++n) {
      MbmImage image;
      MbmResult result = LoadExact(image, Bytes(c.blob.begin(), c.blob.begin() + static_cast<long>(n)));
      if (loaded) ASSERT_EQ(result, MbmOk) << n << " bytes";
      if (result == MbmOk) {
        loaded = true;
        EXPECT_EQ(PixelsOf(image, c.pixels.size()), c.pixels);
      } else {
        ASSERT_EQ(result, MbmBadStream) << n << " bytes";
        ExpectEmpty(image);
      }
    }
  }
}

TEST(MbmLoad, CountedPaletteFillsTheRestWithZero) {
  MbmImage image;
  ASSERT_EQ(LoadExact(image, MakeBlob(300, 1, 2, 4, {{0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFE, 0x28, 0x00, 0x00}})),
            MbmOk);
  EXPECT_EQ(image.palette[0], kOpaqueRed);
  const MbmColour zero = {0, 0, 0, 0};
  for (int i = 1; i < 256; ++i) ASSERT_EQ(image.palette[i], zero) << i;
}

// The loop leaves out compression 0, whose palette is a full 1024 bytes without a count.
TEST(MbmLoad, CountedPaletteOf1To256Entries) {
  struct Case {
    int count;
    MbmResult result;
  } cases[] = {{0, MbmBadStream}, {1, MbmOk}, {256, MbmOk}, {257, MbmBadStream}, {0xFFFF, MbmBadStream}};
  for (const Case& c : cases) {
    for (int compression = 1; compression <= 4; ++compression) {
      SCOPED_TRACE(testing::Message() << "count " << c.count << ", compression " << compression);
      Bytes entries;
      // For count 257 every entry is present, so the refusal comes from the count and not from a
      // short stream. The cap only spares 0xFFFF from building 65,535 entries.
      for (int i = 0; i < c.count && i < 257; ++i) entries.insert(entries.end(), {0, static_cast<unsigned char>(i), 1, 2});
      Bytes count = {static_cast<unsigned char>(c.count), static_cast<unsigned char>(c.count >> 8)};
      MbmImage image;
      // Width 0: no pixel token is read, so the palette block alone decides.
      ASSERT_EQ(LoadExact(image, MakeBlob(0, 1, 2, compression, {count, entries})), c.result);
      if (c.result == MbmOk) {
        const MbmColour last = {0, static_cast<unsigned char>(c.count - 1), 1, 2};
        EXPECT_EQ(image.palette[c.count - 1], last);
      }
    }
  }
}

// Each blob codes more pixels than its picture holds: 0x09 is five ones for four pixels, 0x0D
// seven for six, and FF 01 2D 00 is 45 + 256 = 301 for 300. A 1-bit run of zeros, in contrast, may
// pass the end, as DecodedCases shows.
TEST(MbmLoad, RunsPastTheLastPixelAreRefused) {
  struct Case {
    const char* name;
    Bytes blob;
  } cases[] = {
      {"1-bit run of ones", MakeBlob(4, 1, 1, 1, {{0x09}})},
      {"1-bit ones into the next row past the end", MakeBlob(3, 2, 0, 1, {Repeat(8, 0), {0x0D}})},
      {"scheme 1", MakeBlob(2, 1, 3, 1, {{0x02, 0x07}})},
      {"scheme 2", MakeBlob(3, 1, 2, 2, {{1, 0, 0, 0, 0, 0, 0xFF, 0x00, 0x01}})},
      {"scheme 3", MakeBlob(4, 1, 2, 3, {{1, 0, 0, 0, 0, 0, 0x01, 0x82, 0x01}})},
      {"scheme 4 long run", MakeBlob(300, 1, 2, 4, {{1, 0, 0, 0, 0, 0, 0x00, 0xFE, 0x28, 0x00, 0x00}})},
      {"24-bit run", MakeBlob(2, 1, 4, 1, {{0x02, 1, 2, 3}})},
      {"32-bit run", MakeBlob(2, 1, 5, 1, {{0x02, 1, 2, 3, 4}})},
      {"32-bit escape short run", MakeBlob(2, 1, 5, 2, {{0xFF, 0x03, 1, 2, 3, 4}})},
      {"32-bit escape long run", MakeBlob(300, 1, 5, 2, {{0xFF, 0x01, 0x2D, 0x00, 1, 2, 3, 4}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbmImage image;
    EXPECT_EQ(LoadExact(image, c.blob), MbmBadStream);
    ExpectEmpty(image);
  }
}

// Several blobs are wrong in more than one way, and the earliest check must win. Width -1 comes
// with kind 9 and compression 9 and still gives MbmBadSize; the unsupported compressions have no
// stream, yet do not give MbmBadStream; the huge picture has palette count 0 and gives
// MbmOutOfMemory.
TEST(MbmLoad, ResultCodesInTheirOrder) {
  struct Case {
    const char* name;
    Bytes blob;
    MbmResult result;
  } cases[] = {
      {"lower-case magic", {'m', 'b', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0}, MbmBadMagic},
      {"MX", {'M', 'X', 1, 0, 0, 0, 1, 0, 0, 0, 2, 0}, MbmBadMagic},
      {"one byte", {'M'}, MbmBadMagic},
      {"header cut short", {'M', 'B', 1, 0, 0, 0, 1, 0, 0, 0, 2}, MbmBadStream},
      {"negative width", MakeBlob(-1, 1, 9, 9), MbmBadSize},
      {"negative height", MakeBlob(1, -5, 2, 0), MbmBadSize},
      {"kind 6", MakeBlob(1, 1, 6, 0), MbmBadKind},
      {"kind 255", MakeBlob(1, 1, 255, 0), MbmBadKind},
      {"kind 0, compression 2", MakeBlob(1, 1, 0, 2), MbmBadCompression},
      {"kind 1, compression 2", MakeBlob(1, 1, 1, 2), MbmBadCompression},
      {"kind 2, compression 5", MakeBlob(1, 1, 2, 5), MbmBadCompression},
      {"kind 3, compression 2", MakeBlob(1, 1, 3, 2), MbmBadCompression},
      {"kind 4, compression 2", MakeBlob(1, 1, 4, 2), MbmBadCompression},
      {"kind 5, compression 3", MakeBlob(1, 1, 5, 3), MbmBadCompression},
      {"kind 5, compression 255", MakeBlob(1, 1, 5, 255), MbmBadCompression},
      {"too large before a bad palette count", MakeBlob(0x7FFFFFFF, 0x7FFFFFFF, 2, 1, {{0, 0}}), MbmOutOfMemory},
      {"kind 2 palette count 0", MakeBlob(1, 1, 2, 3, {{0, 0}}), MbmBadStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MbmImage image;
    EXPECT_EQ(LoadExact(image, c.blob), c.result);
    EXPECT_EQ(image.bitsPerPixel, 0);
  }
}

// The pointer and the magic are checked before the image is touched, so these failures leave size,
// depth and even the pixel buffer's address as they were.
TEST(MbmLoad, NoInputAndBadMagicKeepTheImageLoadedBefore) {
  MbmImage image;
  ASSERT_EQ(LoadExact(image, MakeBlob(2, 1, 3, 1, {{0x01, 0x07}})), MbmOk);
  unsigned char* pixels = image.pixels;
  EXPECT_EQ(image.Load(nullptr, 100), MbmNoInput);
  EXPECT_EQ(LoadExact(image, {'m', 'b', 0, 0}), MbmBadMagic);
  EXPECT_EQ(LoadExact(image, {'M', 'X'}), MbmBadMagic);
  EXPECT_EQ(LoadExact(image, {'M'}), MbmBadMagic);
  const unsigned char mb[] = {'M', 'B'};
  EXPECT_EQ(image.Load(mb, 1), MbmBadMagic) << "the length counts, not the bytes behind it";
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.bitsPerPixel, 8);
  EXPECT_EQ(image.pixels, pixels);
  EXPECT_EQ(PixelsOf(image, 2), Bytes({7, 7}));
}

// Past the magic the old picture is gone: header, size, kind, compression and stream errors all
// leave an empty image.
TEST(MbmLoad, AnyLaterFailureEmptiesTheImageLoadedBefore) {
  const Bytes failing[] = {MakeBlob(-1, 1, 2, 0), MakeBlob(1, 1, 6, 0), MakeBlob(1, 1, 0, 2),
                           MakeBlob(2, 1, 3, 1, {{0x02, 0x07}}), MakeBlob(2, 1, 3, 1, {{0x00}}),
                           {'M', 'B', 0xFF, 0xFF, 0xFF, 0xFF}};
  for (const Bytes& blob : failing) {
    MbmImage image;
    // Kind 0 goes in first because it has a palette as well as pixels, so both have to be cleared.
    ASSERT_EQ(LoadExact(image, MakeBlob(1, 1, 0, 0, {Repeat(8, 1), {0x80}})), MbmOk);
    EXPECT_NE(LoadExact(image, blob), MbmOk);
    ExpectEmpty(image);
  }
}

// With a width or height of 0 the stream shrinks to its palette block: 8 bytes for kind 0, 1024
// for raw kinds 2 and 3, a count and its entries for compressed kind 2, nothing for the others.
// Load must still succeed with a non-null pixel pointer.
TEST(MbmLoad, PicturesWithoutPixelsStillHaveBuffers) {
  struct Case {
    Bytes blob;
    bool hasPalette;
  } cases[] = {
      {MakeBlob(0, 5, 0, 1, {Repeat(8, 0)}), true},   {MakeBlob(7, 0, 1, 0), false},
      {MakeBlob(0, 0, 2, 0, {Repeat(1024, 0)}), true}, {MakeBlob(0, 1, 2, 1, {{1, 0, 0, 0, 0, 0}}), true},
      {MakeBlob(3, 0, 3, 0, {Repeat(1024, 0)}), false}, {MakeBlob(0, 9, 4, 1), false},
      {MakeBlob(9, 0, 5, 2), false},
      // The other dimension as large as the header allows: no row is ever stored, so no size
      // exceeds 32 bits however long a row would be.
      {MakeBlob(715827883, 0, 4, 1), false},           {MakeBlob(0x77000011, 0, 5, 0), false},
      {MakeBlob(0x7FFFFFFD, 0, 3, 1), false},          {MakeBlob(0x7FFFFFFE, 0, 3, 1), false},
      {MakeBlob(0x7FFFFFFF, 0, 3, 1), false},          {MakeBlob(0x7FFFFFFF, 0, 3, 0, {Repeat(1024, 0)}), false},
      {MakeBlob(0x7FFFFFFF, 0, 0, 1, {Repeat(8, 0)}), true}, {MakeBlob(0x7FFFFFFF, 0, 2, 3, {{1, 0, 0, 0, 0, 0}}), true},
      {MakeBlob(0, 0x7FFFFFFF, 1, 1), false},          {MakeBlob(0, 0x7FFFFFFF, 4, 0), false},
      {MakeBlob(0, 0x7FFFFFFF, 5, 2), false},          {MakeBlob(0, 0x7FFFFFFF, 2, 0, {Repeat(1024, 0)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << MbmReadInt32(&c.blob[2]) << " x " << MbmReadInt32(&c.blob[6]) << ", kind "
                                    << int{c.blob[10]} << ", compression " << int{c.blob[11]});
    MbmImage image;
    ASSERT_EQ(LoadExact(image, c.blob), MbmOk);
    EXPECT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.palette != nullptr, c.hasPalette);
    EXPECT_EQ(image.width, MbmReadInt32(&c.blob[2]));
    EXPECT_EQ(image.height, MbmReadInt32(&c.blob[6]));
    // Nothing to draw, yet a valid DIB of the header alone.
    const int header = image.bitsPerPixel == 1 ? 48 : image.bitsPerPixel == 8 ? 1064 : 40;
    EXPECT_EQ(image.PackedDibSize(), header);
    unsigned char* dib = image.BuildPackedDib(0, false);
    EXPECT_NE(dib, nullptr);
    // The buffer from BuildPackedDib belongs to the caller, who frees it with MbmFree.
    MbmFree(dib);
    image.ApplyColourOp(Invert, 0, 0);
  }
}

// A row takes (width + 7) / 8 bytes, so 9 pixels need 2 and 17 need 3. The exact length must load
// and one byte less must not, which pins the stride from both sides.
TEST(MbmLoad, OneBitRowsFillWholeBytes) {
  struct Case {
    int width, stride;
  } cases[] = {{9, 2}, {8, 1}, {1, 1}, {0, 0}, {17, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    MbmImage image;
    const size_t bytes = 2 * static_cast<size_t>(c.stride);
    EXPECT_EQ(LoadExact(image, MakeBlob(c.width, 2, 1, 0, {Repeat(bytes, 0x5A)})), MbmOk);
    if (bytes > 0) EXPECT_EQ(LoadExact(image, MakeBlob(c.width, 2, 1, 0, {Repeat(bytes - 1, 0x5A)})), MbmBadStream);
  }
}

// Width x height beyond what a signed 32-bit size holds, for the pixels or for the packed DIB.
TEST(MbmLoad, PicturesTooLargeForA32BitSizeAreOutOfMemory) {
  // The limit is 2147483647. 65536 x 32768 is one more, and 715827883 pixels of three bytes are
  // two more. 536870902 rows of four bytes fit with 2147483608, but the 40-byte header takes the
  // DIB to 2147483648. Width 0x7FFFFFFD fits until its DIB row is rounded up to a multiple of
  // four.
  struct Case {
    int width, height, kind;
  } cases[] = {
      {0x7FFFFFFF, 0x7FFFFFFF, 1}, {0x7FFFFFFF, 9, 0}, {65536, 32768, 2}, {46341, 46341, 3},
      {0x7FFFFFFF, 1, 4},          {715827883, 1, 4},  {536870912, 1, 5}, {1, 536870902, 5},
      {0x7FFFFFFD, 1, 3},  // the pixels fit, the DIB stride does not
      {0x7FFFFFFC, 1, 3},  // the pixels and the DIB stride fit, the header does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", kind " << c.kind);
    MbmImage image;
    // These blobs have no stream, so the result also shows that the size is checked before any
    // palette or pixel byte is asked for.
    EXPECT_EQ(LoadExact(image, MakeBlob(c.width, c.height, c.kind, 0)), MbmOutOfMemory);
    ExpectEmpty(image);
  }
}

// Release has to reset the pointers as well as free them, or the repeated call would free the same
// buffers twice.
TEST(MbmLoad, ReleaseEmptiesAndCanBeRepeated) {
  MbmImage image;
  image.Release();
  ExpectEmpty(image);
  ASSERT_EQ(LoadExact(image, MakeBlob(1, 1, 0, 0, {Repeat(8, 1), {0x80}})), MbmOk);
  image.Release();
  ExpectEmpty(image);
  image.Release();
  ExpectEmpty(image);
}

}  // namespace
