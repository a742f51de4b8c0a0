// What Load and BuildPackedDib allocate, through a counting allocation pair that stands in for the
// library's own: at most two blocks for a load, one for an export, nothing for a refused size, and
// every failed allocation reported as MbmOutOfMemory or no block.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"

namespace {
int allocations = 0;
int frees = 0;
int live = 0;
size_t largest = 0;
int failFrom = -1;          // the allocation number (from 0) from which allocations fail
size_t failAbove = 1 << 28;  // sizes beyond this fail, so that limits can be probed without memory
}  // namespace

void* MbmAllocate(size_t size) {
  int number = allocations++;
  if (size > largest) largest = size;
  if ((failFrom >= 0 && number >= failFrom) || size > failAbove) return nullptr;
  ++live;
  return malloc(size);
}

void MbmFree(void* block) {
  if (!block) return;
  ++frees;
  --live;
  free(block);
}

namespace {

struct Counting : testing::Test {
  void SetUp() override {
    allocations = frees = live = 0;
    largest = 0;
    failFrom = -1;
  }
  void TearDown() override { EXPECT_EQ(live, 0) << "every block is freed"; }
};

const Bytes kBlobs[] = {
    MakeBlob(10, 2, 1, 1, {{0x13, 0x12}}),
    MakeBlob(9, 2, 0, 0, {Repeat(8, 0), {0xAA, 0x80, 0x55, 0x00}}),
    MakeBlob(300, 1, 2, 4, {{0x01, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFE, 0x28, 0x00, 0x00}}),
    MakeBlob(2, 1, 3, 0, {Repeat(1024, 0), {7, 9}}),
    MakeBlob(2, 1, 4, 1, {{0x01, 0x10, 0x20, 0x30}}),
    MakeBlob(256, 1, 5, 2, {{0xFF, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}}),
};

TEST_F(Counting, ALoadAllocatesAtMostTwoBlocksAndAnExportOne) {
  for (const Bytes& blob : kBlobs) {
    MbmImage image;
    allocations = 0;
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    EXPECT_EQ(allocations, image.palette ? 2 : 1);
    allocations = 0;
    largest = 0;
    unsigned char* dib = image.BuildPackedDib(0, false);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(largest, static_cast<size_t>(image.PackedDibSize())) << "the export's one block is the packed DIB";
    MbmFree(dib);
    image.ApplyColourOp(Greyscale, 0, 0);
    image.ApplyColourOp(Invert, 0, 0);
    EXPECT_EQ(allocations, 1) << "colour operations allocate nothing";
  }
}

TEST_F(Counting, EachFailedAllocationIsOutOfMemoryAndLeavesNothing) {
  for (const Bytes& blob : kBlobs) {
    for (int fail = 0; fail < 2; ++fail) {
      MbmImage image;
      allocations = 0;
      failFrom = fail;
      MbmResult result = image.Load(blob.data(), blob.size());
      failFrom = -1;
      if (allocations <= fail) continue;  // this blob made fewer allocations
      EXPECT_EQ(result, MbmOutOfMemory);
      EXPECT_EQ(image.bitsPerPixel, 0);
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(image.palette, nullptr);
    }
    MbmImage image;
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    failFrom = allocations;
    EXPECT_EQ(image.BuildPackedDib(0, true), nullptr);
    failFrom = -1;
  }
}

// The largest pictures whose buffers and packed DIB fit in 32 bits are tried (and here fail to
// allocate); one pixel more is refused before any allocation.
TEST_F(Counting, SizeLimitsAreTestedBeforeAnyAllocation) {
  struct Case {
    int kind, width, height, tooWide, tooHigh;
  } cases[] = {
      {5, 1, (0x7FFFFFFF - 40) / 4, 1, (0x7FFFFFFF - 40) / 4 + 1},
      {5, (0x7FFFFFFF - 40) / 4, 1, (0x7FFFFFFF - 40) / 4 + 1, 1},
      {3, 1, (0x7FFFFFFF - 1064) / 4, 1, (0x7FFFFFFF - 1064) / 4 + 1},
      {2, 0x7FFFFFFF - 1064 - 3, 1, 0x7FFFFFFF - 1064 - 2, 1},
      {4, (0x7FFFFFFF - 40) / 3 - 1, 1, (0x7FFFFFFF - 40) / 3, 1},
      {1, 0x7FFFFFFF, 7, 0x7FFFFFFF, 8},
      {0, 1, (0x7FFFFFFF - 48) / 4, 1, (0x7FFFFFFF - 48) / 4 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", kind " << c.kind);
    MbmImage image;
    allocations = 0;
    Bytes fits = MakeBlob(c.width, c.height, c.kind, 0);
    EXPECT_EQ(image.Load(fits.data(), fits.size()), MbmOutOfMemory);
    EXPECT_GE(allocations, 1) << "a picture that fits is tried";
    allocations = 0;
    Bytes tooLarge = MakeBlob(c.tooWide, c.tooHigh, c.kind, 0);
    EXPECT_EQ(image.Load(tooLarge.data(), tooLarge.size()), MbmOutOfMemory);
    EXPECT_EQ(allocations, 0) << c.tooWide << " x " << c.tooHigh << " is refused untried";
  }
}

// A picture without rows or columns needs no memory for its pixels, however large the other side.
TEST_F(Counting, PicturesWithoutPixelsAllocateOnlyTheirPalette) {
  const Bytes blobs[] = {MakeBlob(715827883, 0, 4, 1), MakeBlob(0x77000011, 0, 5, 0), MakeBlob(0x7FFFFFFF, 0, 3, 1),
                         MakeBlob(0, 0x7FFFFFFF, 5, 2), MakeBlob(0, 0x7FFFFFFF, 2, 0, {Repeat(1024, 0)})};
  for (const Bytes& blob : blobs) {
    MbmImage image;
    largest = 0;
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    EXPECT_LE(largest, 256 * sizeof(MbmColour));
    largest = 0;
    unsigned char* dib = image.BuildPackedDib(0, false);
    EXPECT_EQ(largest, static_cast<size_t>(image.PackedDibSize()));
    EXPECT_LE(largest, 1064u) << "the header and colour table alone";
    MbmFree(dib);
  }
}

TEST_F(Counting, ExportBeyond32BitsGivesNoBlock) {
  MbmImage image;
  image.width = 0x7FFFFFFF;
  image.height = 0x7FFFFFFF;
  image.bitsPerPixel = 8;
  EXPECT_EQ(image.PackedDibSize(), -1);
  EXPECT_EQ(image.BuildPackedDib(0, false), nullptr);
  EXPECT_EQ(allocations, 0);
  image.bitsPerPixel = 0;
}

}  // namespace
