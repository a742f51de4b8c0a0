#include "host/Host.h"
#include "host/SaverState.h"

// The virtual screen: every monitor. Windows 95 and NT 4.0 know one monitor and answer 0 for the
// virtual screen's metrics; there the screen is the primary one, with its corner at (0, 0). The
// screen DC's clip box is no answer here: after a display change it keeps the old rectangle.
RECT FullScreenRect() {
  RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width > 0 && height > 0) {
    area.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    area.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    area.right = area.left + width;
    area.bottom = area.top + height;
  }
  return area;
}

bool IsPlacementGuarded() {
  return !SaverState.isPreview && !SaverState.isPlacing && !SaverState.isEnding;
}

static const LONG kOutOfPlace = WS_MINIMIZE | WS_MAXIMIZE;

void PlaceFullScreen(HWND window) {
  SaverState.isPlacing = TRUE;
  // SetWindowPos keeps a window minimized or maximized; only a restore takes it out of that.
  if (GetWindowLongA(window, GWL_STYLE) & kOutOfPlace) ShowWindow(window, SW_RESTORE);
  RECT area = FullScreenRect();
  SetWindowPos(window, HWND_TOPMOST, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SaverState.isPlacing = FALSE;
}

bool IsPlacedFullScreen(HWND window) {
  RECT area = FullScreenRect(), now;
  return GetWindowRect(window, &now) && now.left == area.left && now.top == area.top &&
         now.right == area.right && now.bottom == area.bottom &&
         (GetWindowLongA(window, GWL_STYLE) & (WS_VISIBLE | kOutOfPlace)) == WS_VISIBLE &&
         (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

void KeepPlacement(WINDOWPOS* pos) {
  RECT area = FullScreenRect();
  pos->x = area.left;
  pos->y = area.top;
  pos->cx = area.right - area.left;
  pos->cy = area.bottom - area.top;
  if (!(pos->flags & SWP_NOZORDER)) pos->hwndInsertAfter = HWND_TOPMOST;
  pos->flags &= ~SWP_HIDEWINDOW;
}

void KeepStyle(WPARAM which, STYLESTRUCT* style) {
  if (which == static_cast<WPARAM>(GWL_STYLE))
    style->styleNew = (style->styleNew | WS_VISIBLE) & ~kOutOfPlace;
  else if (which == static_cast<WPARAM>(GWL_EXSTYLE))
    style->styleNew |= WS_EX_TOPMOST;
}
