// A saver with one fault planted, for the test kit's own test: its window is not topmost. The
// shipped window procedure, compiled here so that it makes the window without the style and takes
// the window as in its place whatever its band; another program's push still puts it back.
#include "host/Host.h"

static bool PlacedInAnyBand(HWND window) {
  RECT area = FullScreenRect(), now;
  return GetWindowRect(window, &now) && EqualRect(&area, &now) && IsWindowVisible(window) && !IsIconic(window);
}

#undef WS_EX_TOPMOST
#define WS_EX_TOPMOST 0L
#define IsPlacedFullScreen PlacedInAnyBand
#include "host/SaverWindow.cpp"
