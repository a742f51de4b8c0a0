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

// Full screen, and neither placing itself nor ending.
static bool IsPlacementGuarded() {
  return !SaverState.isPreview && !SaverState.isPlacing && !SaverState.isEnding;
}

static const LONG kOutOfPlace = WS_MINIMIZE | WS_MAXIMIZE;
// Only a show or a hide truly changes whether the window is shown (a style without WS_VISIBLE
// leaves it on the screen, unable to be shown again), and the saver's own password dialog disables
// it while it is up: these two bits stay as they are when a style is kept.
static const LONG kStyleAsItIs = WS_VISIBLE | WS_DISABLED;

// First among the desktop's windows, or below windows of its own thread alone: its password dialog.
// A window that another program made a child of its own is not found among them at all.
static bool IsFirst(HWND window) {
  for (HWND above = GetTopWindow(nullptr); above != window; above = GetWindow(above, GW_HWNDNEXT))
    if (!above || (IsWindowVisible(above) && GetWindowThreadProcessId(above, nullptr) != GetCurrentThreadId()))
      return false;
  return true;
}

bool IsPlacedFullScreen(HWND window) {
  RECT now;
  LONG ownDisabling = SaverState.isVerifying ? WS_DISABLED : 0;
  return GetWindowRect(window, &now) && EqualRect(&now, &SaverState.screen) &&
         (GetWindowLongA(window, GWL_STYLE) & ~ownDisabling) == kFullScreenStyle &&
         GetWindowLongA(window, GWL_EXSTYLE) == kFullScreenExStyle &&
         GetWindowRgn(window, SaverState.regionProbe) == ERROR && !GetWindow(window, GW_OWNER) &&
         IsFirst(window);
}

void PlaceFullScreen(HWND window) {
  // A placement may nest in another (a restore inside a put-back): the outer one ends the guard's
  // pause, not the inner.
  BOOL wasPlacing = SaverState.isPlacing;
  SaverState.isPlacing = TRUE;
  if (GetWindow(window, GW_HWNDFIRST) != GetTopWindow(nullptr)) SetParent(window, nullptr);
  SetWindowLongA(window, GWL_HWNDPARENT, 0);
  // SetWindowPos keeps a window minimized or maximized; only a restore takes it out of that.
  if (GetWindowLongA(window, GWL_STYLE) & kOutOfPlace) ShowWindow(window, SW_RESTORE);
  LONG style = GetWindowLongA(window, GWL_STYLE) & (SaverState.isVerifying ? kStyleAsItIs : WS_VISIBLE);
  SetWindowLongA(window, GWL_STYLE, (kFullScreenStyle & ~WS_VISIBLE) | style);
  SetWindowLongA(window, GWL_EXSTYLE, kFullScreenExStyle);
  SetWindowRgn(window, nullptr, FALSE);
  const RECT& area = SaverState.screen;
  // The frame is recalculated for the styles just put back; the show is the one that also
  // undoes drawing turned off.
  SetWindowPos(window, HWND_TOPMOST, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  InvalidateRect(window, nullptr, TRUE);
  SaverState.isPlacing = wasPlacing;
}

static void KeepPlacement(WINDOWPOS* pos) {
  const RECT& area = SaverState.screen;
  pos->x = area.left;
  pos->y = area.top;
  pos->cx = area.right - area.left;
  pos->cy = area.bottom - area.top;
  // A request that leaves the z-order alone cannot lower the window; one that changes it may only
  // raise it.
  if (!(pos->flags & SWP_NOZORDER)) pos->hwndInsertAfter = HWND_TOPMOST;
  // Clearing the hide is enough: a window that is shown stays so, and one that is not yet shown
  // (while it is made) is the saver's own placement, which this never meets.
  pos->flags &= ~SWP_HIDEWINDOW;
}

static void KeepStyle(WPARAM which, STYLESTRUCT* style) {
  // Whole styles, not bits: whatever another program adds (a frame, scroll bars, layering,
  // transparency to clicks) or takes away is undone before it takes effect.
  if (which == static_cast<WPARAM>(GWL_STYLE))
    style->styleNew = (kFullScreenStyle & ~kStyleAsItIs) | (style->styleOld & kStyleAsItIs);
  else if (which == static_cast<WPARAM>(GWL_EXSTYLE))
    style->styleNew = kFullScreenExStyle;
}

// The monitors changed: the window takes the new virtual screen, and the whole of it is drawn
// again, the line at the primary monitor's corner. The cursor may now have other coordinates, and
// the system may yet move it off a monitor that went: neither is a movement of the user's. A
// change that leaves the virtual screen as it was (or one that another program only claims)
// changes nothing and excuses nothing.
static void FollowDisplay(HWND window) {
  RECT area = FullScreenRect();
  if (EqualRect(&area, &SaverState.screen)) return;
  SaverState.screen = area;
  PlaceFullScreen(window);
  GetCursorPos(&SaverState.lastCursor);
  SaverState.displayChangeTick = GetTickCount();
  SaverState.isDisplayChanged = TRUE;
  // The password dialog would keep its place through the change, also on a monitor that went: it
  // goes to the middle of the primary monitor, which is always there. (Wine's dialog manager
  // leaves DM_REPOSITION unanswered.)
  HWND dialog = GetLastActivePopup(window);
  if (dialog != window) {
    RECT box;
    GetWindowRect(dialog, &box);
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (box.right - box.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (box.bottom - box.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool KeepFullScreen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsPlacementGuarded()) return false;
  switch (message) {
    case WM_WINDOWPOSCHANGING:
      KeepPlacement(reinterpret_cast<WINDOWPOS*>(lParam));
      return false;
    case WM_STYLECHANGING:
      KeepStyle(wParam, reinterpret_cast<STYLESTRUCT*>(lParam));
      return false;
    case WM_SETREDRAW:
      return !wParam;
    case WM_DISPLAYCHANGE:
      FollowDisplay(window);
      return false;
    case kPlacementRequest:
      PlaceFullScreen(window);
      return true;
    case WM_TIMER:
      // What changes with no word to the window (another window above it, a disabling, an owner)
      // is found here.
      if (!IsPlacedFullScreen(window)) PlaceFullScreen(window);
      return false;
  }
  // A change that the corrections above cannot refuse (a minimize, a move without
  // WM_WINDOWPOSCHANGING, a region, a disabling) is put back as soon as the loop runs again,
  // outside the system's own handling of it.
  if (!IsPlacedFullScreen(window)) PostMessageA(window, kPlacementRequest, 0, 0);
  return false;
}
