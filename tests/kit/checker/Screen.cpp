// The screen as a person sees it: read back with BitBlt from the screen DC, kept as BMP files, and
// judged as the full-screen saver must show it.
#include <limits.h>
#include <stdio.h>

#include "tests/kit/checker/Checker.h"
#include "tests/support/DibSection.h"

namespace {

bool Black(DWORD pixel) { return (pixel & 0xFFFFFF) == 0; }

// The countdown's line for a count, as the saver draws it.
std::string CountdownLine(int count) {
  return count == 1 ? "Hibernating in 1 second....  " : Format("Hibernating in %d seconds...  ", count);
}

// The line drawn white on black with the default font of a DC like the screen's, as the saver's
// window draws it; empty when it could not be drawn.
Shot DrawLine(const std::string& text) {
  Shot line;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  void* bits = nullptr;
  HBITMAP bitmap = size.cx > 0 && size.cy > 0 ? TopDownDibSection(screen, size.cx, size.cy, &bits) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    line.width = size.cx;
    line.height = size.cy;
    line.area.right = size.cx;
    line.area.bottom = size.cy;
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    line.pixels.assign(pixels, pixels + static_cast<size_t>(size.cx) * size.cy);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return line;
}

// Two pixels alike, give or take the smoothing of a font's edges.
bool Alike(DWORD a, DWORD b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 48 || d < -48) return false;
  }
  return true;
}

// The count that the shot shows at the corner, exactly as the saver draws it; -1 when no count
// from 120 down matches.
int ReadCount(const Shot& shot, POINT corner) {
  for (int count = 120; count >= 0; --count) {
    Shot line = DrawLine(CountdownLine(count));
    if (line.width == 0 || corner.x + line.width > shot.area.right ||
        corner.y + line.height > shot.area.bottom)
      continue;
    bool same = true;
    for (int y = 0; y < line.height && same; ++y)
      for (int x = 0; x < line.width && same; ++x)
        same = Alike(shot.At(corner.x + x, corner.y + y), line.pixels[static_cast<size_t>(y) * line.width + x]);
    if (same) return count;
  }
  return -1;
}

}  // namespace

bool TakeShot(const RECT& area, Shot* shot) {
  shot->area = area;
  shot->width = area.right - area.left;
  shot->height = area.bottom - area.top;
  shot->pixels.clear();
  if (shot->width <= 0 || shot->height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = TopDownDibSection(screen, shot->width, shot->height, &bits);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    ok = BitBlt(dc, 0, 0, shot->width, shot->height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT) != 0;
    GdiFlush();
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    if (ok) shot->pixels.assign(pixels, pixels + static_cast<size_t>(shot->width) * shot->height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok;
}

bool SaveShot(const Shot& shot, const std::string& name) {
  if (shot.pixels.empty()) return false;
  // 24 bits a pixel, rows bottom up: the form that every viewer reads.
  const DWORD rowBytes = (static_cast<DWORD>(shot.width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + rowBytes * shot.height;
  info.biSize = sizeof info;
  info.biWidth = shot.width;
  info.biHeight = shot.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biSizeImage = rowBytes * shot.height;
  FILE* out = fopen(OutputPath(name + ".bmp").c_str(), "wb");
  if (!out) return false;
  bool ok = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1;
  std::vector<unsigned char> row(rowBytes, 0);
  for (int y = shot.height - 1; ok && y >= 0; --y) {
    for (int x = 0; x < shot.width; ++x) {
      DWORD pixel = shot.pixels[static_cast<size_t>(y) * shot.width + x];
      row[x * 3] = static_cast<unsigned char>(pixel);
      row[x * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
      row[x * 3 + 2] = static_cast<unsigned char>(pixel >> 16);
    }
    ok = fwrite(row.data(), 1, rowBytes, out) == rowBytes;
  }
  return fclose(out) == 0 && ok;
}

std::string BlackButTheLine(const Shot& shot, std::string* seen) {
  const POINT corner = {Checker.primary.left, Checker.primary.top};
  // Windows scales a program that is not DPI-aware, as the saver is, by the monitor's DPI; the
  // line's box allows for that and for a wider font.
  const int percent = ScalePercent();
  const Shot widest = DrawLine(CountdownLine(120));
  RECT box = {corner.x, corner.y, corner.x + (widest.width * percent / 100) * 5 / 4 + 4,
              corner.y + (widest.height * percent / 100) * 5 / 4 + 4};
  RECT lit = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  int inBox = 0, outside = 0;
  POINT firstOutside = {0, 0};
  DWORD firstColour = 0;
  for (const RECT& monitor : Checker.monitors) {
    RECT on;
    if (!IntersectRect(&on, &monitor, &shot.area)) continue;
    for (int y = on.top; y < on.bottom; ++y)
      for (int x = on.left; x < on.right; ++x) {
        DWORD pixel = shot.At(x, y);
        if (Black(pixel)) continue;
        POINT p = {x, y};
        if (PtInRect(&box, p)) {
          ++inBox;
          if (x < lit.left) lit.left = x;
          if (y < lit.top) lit.top = y;
          if (x >= lit.right) lit.right = x + 1;
          if (y >= lit.bottom) lit.bottom = y + 1;
        } else if (outside++ == 0) {
          firstOutside = p;
          firstColour = pixel & 0xFFFFFF;
        }
      }
  }
  if (inBox == 0) return Format("no line at the primary monitor's corner (%ld, %ld)", corner.x, corner.y);
  *seen = Format("a line of %ld x %ld pixels at (%ld, %ld)", lit.right - lit.left, lit.bottom - lit.top,
                 lit.left, lit.top);
  const int slack = 2 + 3 * percent / 100;
  if (lit.left - corner.x > slack || lit.top - corner.y > slack)
    return *seen + Format(", which does not start at the primary monitor's corner (%ld, %ld)", corner.x, corner.y);
  if (outside > 0)
    return *seen + Format(", and %d pixels that are not black elsewhere, the first at (%ld, %ld): #%06lX",
                          outside, firstOutside.x, firstOutside.y, firstColour);
  // Read exactly where Windows draws the saver unscaled.
  if (percent == 100) {
    int count = ReadCount(shot, corner);
    if (count < 0) return *seen + ", which reads as no count from 120 down";
    std::string text = CountdownLine(count);
    *seen += ", \"" + text.substr(0, text.find_last_not_of(' ') + 1) + "\"";
  } else {
    *seen += Format(" (not read: the display is scaled to %d%%)", percent);
  }
  *seen += ", every other pixel black";
  return "";
}

RECT LinesArea() {
  const int percent = ScalePercent();
  const Shot widest = DrawLine(CountdownLine(120));
  RECT area = {Checker.primary.left, Checker.primary.top,
               Checker.primary.left + (widest.width * percent / 100) * 5 / 4 + 4,
               Checker.primary.top + (widest.height * percent / 100) * 3 + 4};
  IntersectRect(&area, &area, &Checker.primary);
  return area;
}

int ShownCount(const Shot& shot) {
  if (ScalePercent() != 100) return -2;
  return ReadCount(shot, {Checker.primary.left, Checker.primary.top});
}

bool SecondLineShown(const Shot& shot) {
  // The count's cells are opaque, its blanks black: nothing of it reaches the rows below. Asked
  // four times a second for two minutes, so the line is drawn once.
  static const int lineHeight = DrawLine(CountdownLine(120)).height * ScalePercent() / 100;
  const int below = Checker.primary.top + lineHeight + 1;
  for (int y = below > shot.area.top ? below : shot.area.top; y < shot.area.bottom; ++y)
    for (int x = shot.area.left; x < shot.area.right; ++x)
      if (!Black(shot.At(x, y))) return true;
  return false;
}
