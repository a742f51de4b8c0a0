// MbmImage::CreateDibSection under Wine: the bitmap holds the packed DIB's table and pixels, draws
// as the table says, realizes its palette in the screen DC and gives the DC back as it was.
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "image/MbmImage.h"
#include "tests/image/MbmTestBlobs.h"
#include "tests/support/ImportHook.h"

namespace {

// One picture of each depth, 13 x 5 (rows that need padding at every depth), raw.
Bytes PictureOfDepth(int depth) {
  Bytes stream;
  // Thirteen pixels take 2, 13 and 39 bytes at 1, 8 and 24 bits, which the DIB pads to 4, 16 and
  // 40. At 32 bits the 52 bytes are already a multiple of four.
  const int width = 13, height = 5;
  if (depth == 1) {
    stream = {0x30, 0, 0, 0, 0, 0x10, 0xE0, 0xF0};  // transparent-ish grey, opaque orange
    // The first byte changes with y, so rows in the wrong order are noticed. In 0xF8 the top five
    // bits are pixels 8 to 12 and the low three are padding.
    for (int y = 0; y < height; ++y) stream.insert(stream.end(), {static_cast<unsigned char>(0xA5 ^ y), 0xF8});
    return MakeBlob(width, height, 0, 0, {stream});
  }
  if (depth == 8) {
    // Transparency runs through 0 to 255, so the table is composited at each level once. Blue
    // wraps: entry 37 gets 259 - 256 = 3.
    for (int i = 0; i < 256; ++i)
      stream.insert(stream.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i),
                                   static_cast<unsigned char>(255 - i), static_cast<unsigned char>(i * 7)});
    // 37 is odd, so i * 37 modulo 256 does not repeat within the 65 pixels and each one uses a
    // different entry.
    for (int i = 0; i < width * height; ++i) stream.push_back(static_cast<unsigned char>(i * 37));
    return MakeBlob(width, height, 2, 0, {stream});
  }
  const int bytes = depth / 8;
  for (int i = 0; i < width * height * bytes; ++i) stream.push_back(static_cast<unsigned char>(i * 29 + 3));
  return MakeBlob(width, height, depth == 24 ? 4 : 5, 0, {stream});
}

// Three different channel values, so swapping red and blue in the background would change the
// result.
const COLORREF kFace = RGB(236, 233, 216);

// What the packed DIB says pixel (x, y) of the picture (top row 0) draws, as a COLORREF.
COLORREF ExpectedColour(const unsigned char* dib, int width, int height, int depth, int x, int y) {
  // Offset of the rows: the 40-byte header plus four bytes per table entry, 40 + 2 * 4 = 48 and 40
  // + 256 * 4 = 1064. Above 8 bits there is no table.
  const int header = depth == 1 ? 48 : depth == 8 ? 1064 : 40;
  const int rowStride = depth == 1 ? (width + 7) / 8 : width * depth / 8;
  // DIB rows run bottom-up, so picture row 0 of 5 is four strides in. The stride is rounded up to
  // four bytes: 39 becomes 40.
  const unsigned char* row = dib + header + (height - 1 - y) * ((rowStride + 3) & ~3);
  const unsigned char* bgr;
  if (depth == 1) {
    // The leftmost pixel is the highest bit. For x = 10 that is byte 1 shifted right by 5, and the
    // bit selects one of the two table entries.
    bgr = dib + 40 + 4 * (row[x / 8] >> (7 - x % 8) & 1);
  } else if (depth == 8) {
    bgr = dib + 40 + 4 * row[x];
  } else {
    bgr = row + x * depth / 8;
  }
  // Table entries and pixels both store blue first, while RGB takes red first.
  return RGB(bgr[2], bgr[1], bgr[0]);
}

TEST(CreateDibSection, EachDepthDrawsWhatThePackedDibSays) {
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  for (int depth : {1, 8, 24, 32}) {
    SCOPED_TRACE(depth);
    Bytes blob = PictureOfDepth(depth);
    MbmImage image;
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    // The packed DIB serves as the reference. It is built with the same background and flag as the
    // bitmap, or the two could not be compared.
    unsigned char* dib = image.BuildPackedDib(kFace, false);
    ASSERT_NE(dib, nullptr);
    HBITMAP bitmap = image.CreateDibSection(kFace, false);
    ASSERT_NE(bitmap, nullptr);

    DIBSECTION section;
    // GetObject fills a whole DIBSECTION only for a DIB section; for any other bitmap it returns
    // the smaller size of a BITMAP.
    ASSERT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBmih.biBitCount, depth);
    EXPECT_EQ(section.dsBm.bmWidth, image.width);
    EXPECT_EQ(section.dsBm.bmHeight, image.height);
    // 4 << depth is 8 bytes for two entries and 1024 for 256.
    const int table = depth <= 8 ? 4 << depth : 0;
    const int rows = image.PackedDibSize() - 40 - table;
    ASSERT_NE(section.dsBm.bmBits, nullptr);
    EXPECT_EQ(memcmp(section.dsBm.bmBits, dib + 40 + table, rows), 0) << "the rows are the packed DIB's";

    // GetDIBColorTable reads the bitmap selected into the DC, so this must come before it as well
    // as before the BitBlt.
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    if (table) {
      RGBQUAD colours[256];
      ASSERT_EQ(GetDIBColorTable(source, 0, 256, colours), static_cast<UINT>(table / 4));
      EXPECT_EQ(memcmp(colours, dib + 40, table), 0) << "the colour table is the packed DIB's";
    }
    // Drawn into a 24-bit bitmap and read back pixel by pixel.
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the canvas top-down, so drawn row y is picture row y with no flip.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding, which lets the loop find pixel (x, y) at 4 * (y *
    // width + x).
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(canvas, nullptr);
    HGDIOBJ oldTarget = SelectObject(target, canvas);
    ASSERT_TRUE(BitBlt(target, 0, 0, image.width, image.height, source, 0, 0, SRCCOPY));
    // GDI may batch drawing calls; the bits may be read directly only after a flush.
    GdiFlush();
    const unsigned char* drawn = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned char* p = drawn + 4 * (y * image.width + x);
        ASSERT_EQ(RGB(p[2], p[1], p[0]), ExpectedColour(dib, image.width, image.height, depth, x, y))
            << "pixel " << x << ", " << y;
      }
    }
    // A bitmap cannot be deleted while a DC holds it, so the old objects go back first.
    SelectObject(target, oldTarget);
    DeleteObject(canvas);
    SelectObject(source, oldSource);
    DeleteObject(bitmap);
    MbmFree(dib);
  }
  DeleteDC(target);
  DeleteDC(source);
  ReleaseDC(nullptr, screen);
}

// What the screen DC went through during one CreateDibSection.
struct DcTrace {
  int gets, releases, selects, realizes;
  HDC dc, released;
  // The first two palettes selected: the image's own, then the one put back.
  HPALETTE selected[2];
  PALETTEENTRY entries[256];
  int entryCount;
  // failHeapFrom is the number of the first allocation to fail, counted from 0; a negative value
  // lets them through. DcTrace() leaves it at 0, which fails at once, so tests set it after each
  // reset.
  int heapAllocations, failHeapFrom;
} trace;

// The system's own functions, called through from the replacements (the hooked names lead back here).
decltype(&GetDC) realGetDC;
decltype(&ReleaseDC) realReleaseDC;
decltype(&SelectPalette) realSelectPalette;
decltype(&RealizePalette) realRealizePalette;
decltype(&HeapAlloc) realHeapAlloc;

HDC WINAPI TraceGetDC(HWND window) {
  ++trace.gets;
  trace.dc = realGetDC(window);
  return trace.dc;
}
int WINAPI TraceReleaseDC(HWND window, HDC dc) {
  ++trace.releases;
  trace.released = dc;
  return realReleaseDC(window, dc);
}
HPALETTE WINAPI TraceSelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  EXPECT_FALSE(background);
  if (trace.selects < 2) trace.selected[trace.selects] = palette;
  // The entries are read during the first select because the palette is expected to be gone by the
  // time the test looks.
  if (trace.selects++ == 0) trace.entryCount = GetPaletteEntries(palette, 0, 256, trace.entries);
  return realSelectPalette(dc, palette, background);
}
UINT WINAPI TraceRealizePalette(HDC dc) {
  ++trace.realizes;
  EXPECT_EQ(dc, trace.dc);
  return realRealizePalette(dc);
}
LPVOID WINAPI TraceHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  // Allocations are counted only while failures are switched on, since a negative failHeapFrom
  // ends the test before the increment.
  if (trace.failHeapFrom >= 0 && trace.heapAllocations++ >= trace.failHeapFrom) return nullptr;
  return realHeapAlloc(heap, flags, size);
}

TEST(CreateDibSection, RealizesThePaletteOfIndexedImagesAndRestoresTheScreenDc) {
  HOOK(getDc, "USER32.dll", GetDC, TraceGetDC);
  HOOK(releaseDc, "USER32.dll", ReleaseDC, TraceReleaseDC);
  HOOK(selectPalette, "GDI32.dll", SelectPalette, TraceSelectPalette);
  HOOK(realizePalette, "GDI32.dll", RealizePalette, TraceRealizePalette);
  // The replacements call through these pointers, so they must be set before anything calls a
  // hooked function.
  realGetDC = getDc.Original<decltype(&GetDC)>();
  realReleaseDC = releaseDc.Original<decltype(&ReleaseDC)>();
  realSelectPalette = selectPalette.Original<decltype(&SelectPalette)>();
  realRealizePalette = realizePalette.Original<decltype(&RealizePalette)>();
  const HGDIOBJ defaultPalette = GetStockObject(DEFAULT_PALETTE);
  for (int depth : {1, 8, 24, 32}) {
    SCOPED_TRACE(depth);
    Bytes blob = PictureOfDepth(depth);
    MbmImage image;
    ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
    unsigned char* dib = image.BuildPackedDib(kFace, false);
    // Reset after BuildPackedDib, so the counters cover the CreateDibSection call alone.
    trace = DcTrace();
    trace.failHeapFrom = -1;
    HBITMAP bitmap = image.CreateDibSection(kFace, false);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(trace.gets, 1);
    EXPECT_EQ(trace.releases, 1);
    EXPECT_EQ(trace.released, trace.dc);
    if (depth <= 8) {
      const int entries = depth == 1 ? 2 : 256;
      EXPECT_EQ(trace.selects, 2);
      EXPECT_EQ(trace.realizes, 1);
      EXPECT_EQ(trace.selected[1], defaultPalette) << "the screen's own palette goes back";
      ASSERT_EQ(trace.entryCount, entries);
      for (int i = 0; i < entries; ++i) {
        // A table entry is stored blue, green, red, but a PALETTEENTRY starts with red, hence the
        // crossed indices.
        const unsigned char* quad = dib + 40 + 4 * i;
        ASSERT_EQ(trace.entries[i].peRed, quad[2]) << i;
        ASSERT_EQ(trace.entries[i].peGreen, quad[1]) << i;
        ASSERT_EQ(trace.entries[i].peBlue, quad[0]) << i;
        ASSERT_EQ(trace.entries[i].peFlags, 0) << i;
      }
      // GetObjectType returns 0 for a handle that no longer names an object.
      EXPECT_EQ(GetObjectType(trace.selected[0]), 0u) << "the palette is deleted";
    } else {
      EXPECT_EQ(trace.selects, 0);
      EXPECT_EQ(trace.realizes, 0);
    }
    // The real functions are used here so that this check does not pass through the counters.
    HDC screen = realGetDC(nullptr);
    EXPECT_EQ(GetCurrentObject(screen, OBJ_PAL), defaultPalette);
    realReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    MbmFree(dib);
  }
}

TEST(CreateDibSection, NoBlockMeansNoBitmapAndNoDc) {
  HOOK(getDc, "USER32.dll", GetDC, TraceGetDC);
  HOOK(releaseDc, "USER32.dll", ReleaseDC, TraceReleaseDC);
  HOOK(heapAlloc, "KERNEL32.dll", HeapAlloc, TraceHeapAlloc);
  realGetDC = getDc.Original<decltype(&GetDC)>();
  realReleaseDC = releaseDc.Original<decltype(&ReleaseDC)>();
  realHeapAlloc = heapAlloc.Original<decltype(&HeapAlloc)>();
  trace = DcTrace();
  trace.failHeapFrom = -1;
  MbmImage empty;
  EXPECT_EQ(empty.CreateDibSection(kFace, false), nullptr);
  EXPECT_EQ(trace.gets, 0);

  Bytes blob = PictureOfDepth(8);
  MbmImage image;
  ASSERT_EQ(image.Load(blob.data(), blob.size()), MbmOk);
  trace = DcTrace();
  // The very first allocation fails, so there is no DIB block and the call must give up before it
  // asks for a DC.
  trace.failHeapFrom = 0;
  EXPECT_EQ(image.CreateDibSection(kFace, false), nullptr);
  EXPECT_EQ(trace.gets, 0);

  // Without memory for the LOGPALETTE the bitmap is still made, with no palette realized.
  trace = DcTrace();
  trace.failHeapFrom = 1;
  HBITMAP bitmap = image.CreateDibSection(kFace, false);
  EXPECT_NE(bitmap, nullptr);
  EXPECT_EQ(trace.gets, 1);
  EXPECT_EQ(trace.releases, 1);
  DeleteObject(bitmap);
}

TEST(CreateDibSection, LoadFailsCleanlyWhenTheHeapIsOut) {
  HOOK(heapAlloc, "KERNEL32.dll", HeapAlloc, TraceHeapAlloc);
  realHeapAlloc = heapAlloc.Original<decltype(&HeapAlloc)>();
  Bytes blob = PictureOfDepth(8);
  // Loading this picture needs two allocations. Whether the first or the second fails, Load
  // reports it and the image holds neither buffer afterwards.
  for (int fail = 0; fail < 2; ++fail) {
    trace = DcTrace();
    trace.failHeapFrom = fail;
    MbmImage image;
    EXPECT_EQ(image.Load(blob.data(), blob.size()), MbmOutOfMemory);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.palette, nullptr);
  }
}

}  // namespace
